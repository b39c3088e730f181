# Fails when a source under src/ includes a header from a higher layer.
# Run as a test:  cmake -DULKA_SOURCE_DIR=<src folder> -P CheckIncludeDirections.cmake
#
# Layers, bottom first; a folder may include its own layer and those below.
set(rank_params 0)
set(rank_engine 1)
set(rank_patchstore 1)
set(rank_resources 1)
set(rank_processor 2)
set(rank_controls 3)
set(rank_modules 4)
set(rank_sequencer 4)
set(rank_browser 4)
set(rank_editor 5)

if(NOT ULKA_SOURCE_DIR)
    message(FATAL_ERROR "ULKA_SOURCE_DIR is not set")
endif()
if(NOT IS_DIRECTORY "${ULKA_SOURCE_DIR}")
    message(FATAL_ERROR "ULKA_SOURCE_DIR '${ULKA_SOURCE_DIR}' is not a folder")
endif()

file(GLOB_RECURSE sources RELATIVE "${ULKA_SOURCE_DIR}" "${ULKA_SOURCE_DIR}/*.h" "${ULKA_SOURCE_DIR}/*.cpp")
if(NOT sources)
    message(FATAL_ERROR "No sources below '${ULKA_SOURCE_DIR}': is it the src folder?")
endif()

set(faults "")
set(checked 0)
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${source}")
    if(NOT DEFINED rank_${folder})
        list(APPEND faults "${source}: folder '${folder}' has no layer (give it one in cmake/CheckIncludeDirections.cmake)")
        continue()
    endif()
    # Both spellings: src is a public include folder, so <engine/...> finds
    # the same header as "engine/...".
    file(STRINGS "${ULKA_SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
        # Only paths from src/ name a layer; a bare name is a neighbour in the
        # same folder, or a library's header.
        if(NOT header MATCHES "/")
            continue()
        endif()
        # A step up or a step in place anywhere in the path could lead to
        # any layer while the first folder names a lower one.
        if(header MATCHES "(^|/)\\.\\.?(/|$)")
            list(APPEND faults "${source}: includes \"${header}\" by a relative path (name it from src/)")
            continue()
        endif()
        string(REGEX MATCH "^[^/]+" target "${header}")
        if(DEFINED rank_${target})
            math(EXPR checked "${checked} + 1")
            if(rank_${target} GREATER rank_${folder})
                list(APPEND faults "${source}: ${folder} includes \"${header}\" from the higher layer ${target}")
            endif()
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n" report)
    message(FATAL_ERROR "Includes must point down the layers:\n${report}")
endif()
# The sources name their headers from src/, so a folder in which no include
# names a layer is not the source tree.
if(checked EQUAL 0)
    message(FATAL_ERROR "No include across layers below '${ULKA_SOURCE_DIR}': is it the src folder?")
endif()
message(STATUS "${checked} includes across layers, all pointing down")
