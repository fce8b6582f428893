# Some of the framework's modules are compiled from a patched copy inside the
# build folder (see patches/ for what each patch mends and why); the system's
# files are never changed. Included after find_package(JUCE), before any
# plug-in target is made.
#
# korvelle_patch_module(<module> <target>... PATCHES <patch>...)
# copies the module, applies the patches (stopping the configure step when one
# does not fit) and points the listed targets' sources at the copy. It records
# the module's folder and patches in KORVELLE_PATCHED_MODULES for the test
# that checks a framework the patches were not written for is refused.
set(KORVELLE_PATCHED_MODULES "")

function(korvelle_patch_module module)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS;PATCHES")
    get_target_property(module_parent juce::${module} INTERFACE_JUCE_MODULE_PATH)
    if(NOT module_parent)
        message(FATAL_ERROR "The framework's module ${module} was not found")
    endif()
    set(source "${module_parent}/${module}")
    set(copy "${CMAKE_BINARY_DIR}/framework-patched/${module}")

    execute_process(
        COMMAND "${CMAKE_COMMAND}" "-DMODULE_SOURCE=${source}" "-DMODULE_COPY=${copy}"
            "-DPATCHES=${arg_PATCHES}" -P "${PROJECT_SOURCE_DIR}/cmake/ApplyFrameworkPatches.cmake"
        RESULT_VARIABLE patch_result)
    if(NOT patch_result EQUAL 0)
        message(FATAL_ERROR "The framework patches could not be applied (see above)")
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_PATCHES})

    foreach(target IN LISTS arg_TARGETS)
        get_target_property(sources ${target} INTERFACE_SOURCES)
        list(TRANSFORM sources REPLACE "^${source}/" "${copy}/")
        set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES ${sources})
        foreach(file IN LISTS sources)
            if(NOT file MATCHES "^${copy}/" OR NOT EXISTS "${file}")
                message(FATAL_ERROR "${target} would not compile the patched copy: ${file}")
            endif()
        endforeach()
    endforeach()

    string(REPLACE ";" "|" patch_list "${arg_PATCHES}")
    set(KORVELLE_PATCHED_MODULES ${KORVELLE_PATCHED_MODULES} "${source}=${patch_list}" PARENT_SCOPE)
endfunction()

korvelle_patch_module(juce_audio_plugin_client
    TARGETS juce_audio_plugin_client_VST3 juce_audio_plugin_client_LV2
    PATCHES "${PROJECT_SOURCE_DIR}/patches/juce-vst3-wrapper.patch"
            "${PROJECT_SOURCE_DIR}/patches/juce-lv2-wrapper.patch")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    korvelle_patch_module(juce_gui_basics
        TARGETS juce_gui_basics
        PATCHES "${PROJECT_SOURCE_DIR}/patches/juce-x11-window-limits.patch")
endif()
