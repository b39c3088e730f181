# Strict warnings for Ulka's own sources only. JUCE's module sources are
# compiled into the same targets, so the flags go on the files, not the target,
# and JUCE's headers are read as system headers from our files.
get_filename_component(ULKA_JUCE_MODULES_DIR "${JUCE_MODULES_DIR}" ABSOLUTE)
if(NOT ULKA_JUCE_MODULES_DIR OR NOT EXISTS "${ULKA_JUCE_MODULES_DIR}/juce_core")
    set(ULKA_JUCE_MODULES_DIR "/usr/share/juce/modules")
endif()

set(ULKA_OWN_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-align -Wunused -Wdouble-promotion -Wformat=2
    -Wimplicit-fallthrough
    "-isystem${ULKA_JUCE_MODULES_DIR}")
if(ULKA_WERROR)
    list(APPEND ULKA_OWN_WARNING_FLAGS -Werror)
endif()

function(ulka_own_warnings)
    foreach(f IN LISTS ARGN)
        if(f MATCHES "\\.cpp$")
            set_property(SOURCE "${f}" APPEND PROPERTY COMPILE_OPTIONS ${ULKA_OWN_WARNING_FLAGS})
        endif()
    endforeach()
endfunction()

# A precompiled header is only used by files compiled with the same language
# switches (-Wpedantic changes what the compiler predefines), so it gets our
# flags too. Call after target_precompile_headers, from the target's folder.
function(ulka_own_warnings_on_precompiled_header target)
    set_property(SOURCE "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir/cmake_pch.hxx.cxx"
                 APPEND PROPERTY COMPILE_OPTIONS ${ULKA_OWN_WARNING_FLAGS})
endfunction()

# Test code needs no heavy optimisation: the code under test keeps the
# library's own flags. As a source property it comes after the -O3 that JUCE's
# recommended flags add to every target.
function(ulka_light_optimisation)
    if(CMAKE_BUILD_TYPE STREQUAL "Release")
        set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -O1)
    endif()
endfunction()
