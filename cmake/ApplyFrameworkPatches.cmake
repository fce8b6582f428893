# Copies one of the framework's modules into the build folder and applies our
# patches to the copy; the system's files are never touched. Run at configure
# time by FrameworkPatches.cmake, and on its own (cmake -P) by the test that
# checks a patch that does not fit stops the build:
#   cmake -DMODULE_SOURCE=<module folder> -DMODULE_COPY=<folder to create>
#         -DPATCHES=<patch;patch...> -P ApplyFrameworkPatches.cmake
# Fails (FATAL_ERROR) when the module is missing or any patch does not apply
# exactly, so a framework version the fixes were not written for is never
# built half-patched.
foreach(var MODULE_SOURCE MODULE_COPY PATCHES)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "ApplyFrameworkPatches: ${var} is not set")
    endif()
endforeach()
if(NOT IS_DIRECTORY "${MODULE_SOURCE}")
    message(FATAL_ERROR "ApplyFrameworkPatches: no framework module at ${MODULE_SOURCE}")
endif()
find_program(PATCH_PROGRAM patch REQUIRED)

file(REMOVE_RECURSE "${MODULE_COPY}")
get_filename_component(copy_parent "${MODULE_COPY}" DIRECTORY)
get_filename_component(copy_name "${MODULE_COPY}" NAME)
file(MAKE_DIRECTORY "${copy_parent}")
file(COPY "${MODULE_SOURCE}/" DESTINATION "${MODULE_COPY}")

foreach(patch_file IN LISTS PATCHES)
    # A dry run first, so a patch that fits only in part leaves no trace.
    execute_process(
        COMMAND "${PATCH_PROGRAM}" --dry-run --forward --batch --fuzz=0 -p1 -d "${MODULE_COPY}" -i "${patch_file}"
        RESULT_VARIABLE dry_result OUTPUT_VARIABLE dry_output ERROR_VARIABLE dry_output)
    if(NOT dry_result EQUAL 0)
        file(REMOVE_RECURSE "${MODULE_COPY}")
        message(FATAL_ERROR "The framework patch ${patch_file} does not fit the framework at ${MODULE_SOURCE}:\n${dry_output}\n"
                            "The fix was written for JUCE 7.0.5 as Debian ships it; look at what changed and renew the patch.")
    endif()
    execute_process(
        COMMAND "${PATCH_PROGRAM}" --forward --batch --fuzz=0 -p1 -d "${MODULE_COPY}" -i "${patch_file}"
        RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error_output)
    if(NOT result EQUAL 0)
        file(REMOVE_RECURSE "${MODULE_COPY}")
        message(FATAL_ERROR "Applying ${patch_file} failed:\n${error_output}")
    endif()
endforeach()
