# Each plug-in binary in PLUGINS ("|"-separated) must resolve Highway's library
# to the copy in its own folder, and every other library it needs at all.
string(REPLACE "|" ";" plugins "${PLUGINS}")
foreach(plugin IN LISTS plugins)
    if(NOT EXISTS "${plugin}")
        message(FATAL_ERROR "no plug-in at ${plugin}")
    endif()
    get_filename_component(folder "${plugin}" DIRECTORY)
    execute_process(COMMAND env -u LD_LIBRARY_PATH ldd "${plugin}"
        OUTPUT_VARIABLE listing ERROR_VARIABLE problems RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR listing MATCHES "not found")
        message(FATAL_ERROR "${plugin}: a library is missing\n${listing}${problems}")
    endif()
    if(NOT listing MATCHES "libhwy\\.so\\.[0-9]+ => ${folder}/libhwy\\.so\\.[0-9]+")
        message(FATAL_ERROR "${plugin}: Highway's library is not taken from ${folder}\n${listing}")
    endif()
    message(STATUS "${plugin}: Highway from its own folder")
endforeach()
