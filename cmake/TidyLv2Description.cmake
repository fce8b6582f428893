# Run after the framework writes the LV2 bundle's description, to mend two
# things it writes wrong:
# - With no vendor web page or mail address it writes empty links ("<>"),
#   which readers resolve to the description file itself and show as the
#   author's home page; a missing property is the honest description.
# - A choice's menu entries carry values from 0 to 1 while the parameter's
#   range is its plain one (0 .. entries - 1), so hosts label every value but
#   the first with the last entry. Entry k of a whole-number range gets the
#   value min + k.
file(READ "${TTL}" text)
string(REGEX REPLACE "[\t ]*foaf:(homepage|mbox) <> ;\n" "" text "${text}")

# Blocks are separated by blank lines; only parameter blocks with scale points change.
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "\n\n" ";" blocks "${text}")
set(mended "")
foreach(block IN LISTS blocks)
    set(high "")
    if(block MATCHES "lv2:scalePoint" AND block MATCHES "lv2:minimum ([0-9]+)[\t ]")
        set(low "${CMAKE_MATCH_1}")
        if(block MATCHES "lv2:maximum ([0-9]+)[\t ]")
            set(high "${CMAKE_MATCH_1}")
        endif()
    endif()
    if(NOT high STREQUAL "")
        string(REGEX MATCHALL "rdf:value [^ ]+ " values "${block}")
        list(LENGTH values count)
        math(EXPR span "${high} - ${low} + 1")
        if(count EQUAL span)
            set(out "")
            set(rest "${block}")
            set(k ${low})
            # Entry by entry, from the first "rdf:value" on.
            while(rest MATCHES "rdf:value ")
                string(FIND "${rest}" "rdf:value " at)
                string(SUBSTRING "${rest}" 0 ${at} head)
                math(EXPR after "${at} + 10")
                string(SUBSTRING "${rest}" ${after} -1 tail)
                string(FIND "${tail}" " " space)
                string(SUBSTRING "${tail}" ${space} -1 tail)
                string(APPEND out "${head}rdf:value ${k}")
                set(rest "${tail}")
                math(EXPR k "${k} + 1")
            endwhile()
            set(block "${out}${rest}")
        endif()
    endif()
    list(APPEND mended "${block}")
endforeach()
list(JOIN mended "\n\n" text)
string(REPLACE "<semicolon>" ";" text "${text}")
file(WRITE "${TTL}" "${text}")
