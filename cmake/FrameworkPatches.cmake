# The plug-in wrappers are compiled from a patched copy of the framework's
# plug-in client module (see patches/ for what each patch mends and why).
# Included after find_package(JUCE), before any plug-in target is made.
set(KORVELLE_FRAMEWORK_PATCHES
    "${PROJECT_SOURCE_DIR}/patches/juce-vst3-wrapper.patch"
    "${PROJECT_SOURCE_DIR}/patches/juce-lv2-wrapper.patch")
set(KORVELLE_PATCHED_CLIENT "${CMAKE_BINARY_DIR}/framework-patched/juce_audio_plugin_client")

get_target_property(client_module juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
if(NOT client_module)
    message(FATAL_ERROR "The framework's plug-in client module was not found")
endif()
set(client_source "${client_module}/juce_audio_plugin_client")
set(KORVELLE_FRAMEWORK_CLIENT_SOURCE "${client_source}")

execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DMODULE_SOURCE=${client_source}" "-DMODULE_COPY=${KORVELLE_PATCHED_CLIENT}"
        "-DPATCHES=${KORVELLE_FRAMEWORK_PATCHES}" -P "${CMAKE_CURRENT_LIST_DIR}/ApplyFrameworkPatches.cmake"
    RESULT_VARIABLE patch_result)
if(NOT patch_result EQUAL 0)
    message(FATAL_ERROR "The framework patches could not be applied (see above)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KORVELLE_FRAMEWORK_PATCHES})

# Each format's wrapper target lists the module's sources; point them at the copy.
foreach(format VST3 LV2)
    set(wrapper juce_audio_plugin_client_${format})
    get_target_property(sources ${wrapper} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${client_source}" "${KORVELLE_PATCHED_CLIENT}")
    set_property(TARGET ${wrapper} PROPERTY INTERFACE_SOURCES ${sources})
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "^${KORVELLE_PATCHED_CLIENT}" OR NOT EXISTS "${source}")
            message(FATAL_ERROR "The ${format} wrapper would not compile the patched copy: ${source}")
        endif()
    endforeach()
endforeach()
