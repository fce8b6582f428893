# The framework patches apply to the module they were written for, and a
# module they do not fit stops the configure step with a message instead of
# building a half-patched wrapper.
#   -DMODULE_SOURCE=<the framework's client module> -DPATCHES=<list>
#   -DAPPLY_SCRIPT=<ApplyFrameworkPatches.cmake> -DWORK_DIR=<scratch folder>
file(REMOVE_RECURSE "${WORK_DIR}")
string(REPLACE "|" ";" patches "${PATCHES}")

execute_process(COMMAND "${CMAKE_COMMAND}" "-DMODULE_SOURCE=${MODULE_SOURCE}" "-DMODULE_COPY=${WORK_DIR}/fits"
    "-DPATCHES=${patches}" -P "${APPLY_SCRIPT}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the patches do not apply to the framework found:\n${out}")
endif()

# Another version of the framework: a line the VST3 patch needs as context reads differently.
set(strange "${WORK_DIR}/strange-framework")
file(COPY "${MODULE_SOURCE}/" DESTINATION "${strange}")
set(wrapper "${strange}/VST3/juce_VST3_Wrapper.cpp")
file(READ "${wrapper}" text)
string(REPLACE "info.flags |= Vst::ParameterInfo::kIsBypass;" "info.flags |= (Vst::ParameterInfo::kIsBypass);" altered "${text}")
if(altered STREQUAL text)
    message(FATAL_ERROR "the test's alteration found nothing to change")
endif()
# Reading drops the carriage returns the module is written with; put them
# back, so the only difference left is the altered line.
file(READ "${MODULE_SOURCE}/VST3/juce_VST3_Wrapper.cpp" head LIMIT 4096 HEX)
if(head MATCHES "0d0a")
    string(REPLACE "\n" "\r\n" altered "${altered}")
endif()
file(WRITE "${wrapper}" "${altered}")

execute_process(COMMAND "${CMAKE_COMMAND}" "-DMODULE_SOURCE=${strange}" "-DMODULE_COPY=${WORK_DIR}/refused"
    "-DPATCHES=${patches}" -P "${APPLY_SCRIPT}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
    message(FATAL_ERROR "a framework the patch does not fit was accepted")
endif()
# The message is wrapped to the terminal, so any word break may be a line break.
if(NOT out MATCHES "does[ \t\n]+not[ \t\n]+fit")
    message(FATAL_ERROR "the refusal does not say why:\n${out}")
endif()
if(out MATCHES "different line endings")
    message(FATAL_ERROR "the altered framework was refused for its line endings, not its change:\n${out}")
endif()
if(EXISTS "${WORK_DIR}/refused")
    message(FATAL_ERROR "a refused framework left a half-patched copy behind")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "patches fit their framework and refuse another")
