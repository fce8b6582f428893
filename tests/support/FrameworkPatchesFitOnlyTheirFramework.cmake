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

# Another version of the framework: a line the VST3 patch rewrites reads differently.
set(strange "${WORK_DIR}/strange-framework")
file(COPY "${MODULE_SOURCE}/" DESTINATION "${strange}")
set(wrapper "${strange}/VST3/juce_VST3_Wrapper.cpp")
file(READ "${wrapper}" text)
string(REPLACE "if (programValue != owner.getCurrentProgram())" "if (programValue != owner.getCurrentProgram() && true)" altered "${text}")
if(altered STREQUAL text)
    message(FATAL_ERROR "the test's alteration found nothing to change")
endif()
file(WRITE "${wrapper}" "${altered}")

execute_process(COMMAND "${CMAKE_COMMAND}" "-DMODULE_SOURCE=${strange}" "-DMODULE_COPY=${WORK_DIR}/refused"
    "-DPATCHES=${patches}" -P "${APPLY_SCRIPT}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
    message(FATAL_ERROR "a framework the patch does not fit was accepted")
endif()
if(NOT out MATCHES "does not[ \t\n]+fit")
    message(FATAL_ERROR "the refusal does not say why:\n${out}")
endif()
if(EXISTS "${WORK_DIR}/refused")
    message(FATAL_ERROR "a refused framework left a half-patched copy behind")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "patches fit their framework and refuse another")
