# Runs cmake/CheckIncludeDirections.cmake over copies of a small tree of three
# layers (params, engine above it, editor on top), each copy given one more
# file, and requires the checker's verdict and its reason.
#   cmake -DCHECKER=<checker> -DFIXTURE=<fixture tree> -DWORK=<scratch folder> -P CheckIncludeDirectionsTest.cmake

cmake_minimum_required(VERSION 3.16)

foreach(variable CHECKER FIXTURE WORK)
    if(NOT ${variable})
        message(FATAL_ERROR "${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
set(failures "")

# Runs the checker on dir; verdict is pass or fail, and the output, with its
# line breaks and indents folded to single spaces, must contain reason.
function(expect_verdict name dir verdict reason)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DULKA_SOURCE_DIR=${dir}" -P "${CHECKER}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
    if(result EQUAL 0)
        set(actual pass)
    else()
        set(actual fail)
    endif()
    string(FIND "${output}" "${reason}" at)
    if(NOT actual STREQUAL verdict OR at EQUAL -1)
        set(failures "${failures}\n${name}: expected ${verdict} with \"${reason}\", got ${actual}: ${output}" PARENT_SCOPE)
    endif()
endfunction()

# A fresh copy of the fixture with file (a path below it) holding text.
function(tree_with name file text)
    file(COPY "${FIXTURE}/" DESTINATION "${WORK}/${name}")
    if(file)
        file(WRITE "${WORK}/${name}/${file}" "${text}\n")
    endif()
endfunction()

# name | file added | its text | verdict | reason
set(cases
    "clean|||pass|2 includes across layers"
    "higher layer, quoted|engine/Case.h|#include \"editor/View.h\"|fail|engine includes \"editor/View.h\" from the higher layer editor"
    "higher layer, angled|engine/Case.cpp|#include <editor/View.h>|fail|engine includes \"editor/View.h\" from the higher layer editor"
    "step up inside the path|engine/Case.h|#include \"params/../editor/View.h\"|fail|includes \"params/../editor/View.h\" by a relative path"
    "step up first|engine/Case.h|#  include \"../editor/View.h\"|fail|includes \"../editor/View.h\" by a relative path"
    "step in place|engine/Case.h|#include \"./editor/View.h\"|fail|includes \"./editor/View.h\" by a relative path"
    "own and lower layers, angled|engine/Case.h|#include <engine/Voice.h>\n#include <params/Base.h>|pass|4 includes across layers"
    "libraries and neighbours|engine/Case.h|#include <juce_core/juce_core.h>\n#include <vector>\n#include \"Voice.h\"|pass|2 includes across layers"
    "folder without a layer|tools/Case.h|#include \"params/Base.h\"|fail|tools/Case.h: folder 'tools' has no layer")
foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 text)
    list(GET fields 3 verdict)
    list(GET fields 4 reason)
    string(REPLACE "\\n" "\n" text "${text}")
    string(REGEX REPLACE "[^a-z]+" "_" folder "${name}")
    tree_with("${folder}" "${file}" "${text}")
    expect_verdict("${name}" "${WORK}/${folder}" "${verdict}" "${reason}")
endforeach()

# Pointed at the wrong folder: the checker must not pass on finding nothing.
file(MAKE_DIRECTORY "${WORK}/empty")
expect_verdict("empty folder" "${WORK}/empty" fail "No sources below")
expect_verdict("missing folder" "${WORK}/missing" fail "is not a folder")
file(WRITE "${WORK}/no_layers_named/params/Base.h" "#include <vector>\n")
expect_verdict("no include names a layer" "${WORK}/no_layers_named" fail "No include across layers")

if(failures)
    message(FATAL_ERROR "The include checker gave the wrong verdict:${failures}")
endif()
message(STATUS "The include checker gave the right verdict on every tree")
