# Writes one self-contained C++ source from a program's own sources, for a judge that builds a
# submission from one file: every project header inlined where it is first included and dropped
# where it is included again, then each further source in turn. Also writes a C++ source that
# holds the result as a string, for the program that puts it into packages.
#   cmake -DSOURCE_ROOT=src -DSOURCES=a.cpp,b.cpp -DVERSION=1.0.0 -DOUTPUT=x.cpp
#         -DEMBEDDED=x_text.cpp -DFUNCTION=name -P amalgamate.cmake
# The version is defined in the source, where the build defines it on the command line: a
# judge's line has no definitions.
cmake_minimum_required(VERSION 3.25)
set(included "")

function(inline_file path)
    file(READ "${path}" content)
    string(REPLACE "#pragma once\n" "" content "${content}")
    set(result "")
    while(TRUE)
        string(REGEX MATCH "#include \"([^\"]+)\"\n" match "${content}")
        if(match STREQUAL "")
            break()
        endif()
        set(header "${CMAKE_MATCH_1}")
        string(FIND "${content}" "${match}" position)
        string(SUBSTRING "${content}" 0 ${position} before)
        string(LENGTH "${match}" length)
        math(EXPR after "${position} + ${length}")
        string(SUBSTRING "${content}" ${after} -1 content)
        string(APPEND result "${before}")
        if(NOT header IN_LIST included)
            list(APPEND included "${header}")
            set(included "${included}" PARENT_SCOPE)
            inline_file("${SOURCE_ROOT}/${header}")
            string(APPEND result "${inlined}")
        endif()
    endwhile()
    string(APPEND result "${content}")
    set(inlined "${result}" PARENT_SCOPE)
    set(included "${included}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" sources "${SOURCES}")
set(amalgamation "// The model solution as one source, made from its own sources.\n#define CASES_VERSION \"${VERSION}\"\n")
foreach(source IN LISTS sources)
    inline_file("${SOURCE_ROOT}/${source}")
    string(APPEND amalgamation "${inlined}")
endforeach()
file(WRITE "${OUTPUT}.new" "${amalgamation}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

string(FIND "${amalgamation}" ")amalgamation\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "the sources hold the raw string's end marker")
endif()
file(WRITE "${EMBEDDED}.new"
    "// Written by cmake/amalgamate.cmake from the sources of ${OUTPUT}: do not edit.\n"
    "#include <string_view>\n"
    "namespace cases {\n"
    "std::string_view ${FUNCTION}() {\n"
    "    return R\"amalgamation(${amalgamation})amalgamation\";\n"
    "}\n"
    "} // namespace cases\n")
file(COPY_FILE "${EMBEDDED}.new" "${EMBEDDED}" ONLY_IF_DIFFERENT)
file(REMOVE "${EMBEDDED}.new")
