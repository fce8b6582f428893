# The framework patches apply to the modules they were written for, and a
# module they do not fit stops the configure step with a message instead of
# building a half-patched framework.
#   -DMODULES=<module folder>=<patch>|<patch>,<module folder>=<patch>...
#   -DAPPLY_SCRIPT=<ApplyFrameworkPatches.cmake> -DWORK_DIR=<scratch folder>
file(REMOVE_RECURSE "${WORK_DIR}")

# For each patched module, a line one of its patches needs as context and the
# same line as another version of the framework might read it.
set(alter_juce_audio_plugin_client "VST3/juce_VST3_Wrapper.cpp"
    "info.flags |= Vst::ParameterInfo::kIsBypass;" "info.flags |= (Vst::ParameterInfo::kIsBypass);")
set(alter_juce_gui_basics "native/x11/juce_linux_XWindowSystem.cpp"
    "hints->height = newBounds.getHeight();" "hints->height = (newBounds.getHeight());")

string(REPLACE "," ";" modules "${MODULES}")
foreach(entry IN LISTS modules)
    string(REGEX MATCH "^([^=]+)=(.+)$" matched "${entry}")
    set(module_source "${CMAKE_MATCH_1}")
    string(REPLACE "|" ";" patches "${CMAKE_MATCH_2}")
    get_filename_component(module "${module_source}" NAME)
    set(work "${WORK_DIR}/${module}")

    execute_process(COMMAND "${CMAKE_COMMAND}" "-DMODULE_SOURCE=${module_source}" "-DMODULE_COPY=${work}/fits"
        "-DPATCHES=${patches}" -P "${APPLY_SCRIPT}"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the patches do not apply to the framework found:\n${out}")
    endif()

    if(NOT DEFINED alter_${module})
        message(FATAL_ERROR "no alteration is known for ${module}")
    endif()
    list(GET alter_${module} 0 relative)
    list(GET alter_${module} 1 from)
    list(GET alter_${module} 2 to)
    set(strange "${work}/strange-framework")
    file(COPY "${module_source}/" DESTINATION "${strange}")
    file(READ "${strange}/${relative}" text)
    string(REPLACE "${from}" "${to}" altered "${text}")
    if(altered STREQUAL text)
        message(FATAL_ERROR "the test's alteration found nothing to change in ${module}")
    endif()
    # Reading drops the carriage returns the module is written with; put them
    # back, so the only difference left is the altered line.
    file(READ "${module_source}/${relative}" head LIMIT 4096 HEX)
    if(head MATCHES "0d0a")
        string(REPLACE "\n" "\r\n" altered "${altered}")
    endif()
    file(WRITE "${strange}/${relative}" "${altered}")

    execute_process(COMMAND "${CMAKE_COMMAND}" "-DMODULE_SOURCE=${strange}" "-DMODULE_COPY=${work}/refused"
        "-DPATCHES=${patches}" -P "${APPLY_SCRIPT}"
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(result EQUAL 0)
        message(FATAL_ERROR "a ${module} the patches do not fit was accepted")
    endif()
    # The message is wrapped to the terminal, so any word break may be a line break.
    if(NOT out MATCHES "does[ \t\n]+not[ \t\n]+fit")
        message(FATAL_ERROR "the refusal does not say why:\n${out}")
    endif()
    if(out MATCHES "different line endings")
        message(FATAL_ERROR "the altered ${module} was refused for its line endings, not its change:\n${out}")
    endif()
    if(EXISTS "${work}/refused")
        message(FATAL_ERROR "a refused ${module} left a half-patched copy behind")
    endif()
    message(STATUS "${module}: the patches fit it and refuse another version")
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
