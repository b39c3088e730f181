# The VST3 wrapper is compiled from a copy of JUCE's file in the build folder,
# with the fixes in cmake/patches/ applied (see the patch's header for why):
# JUCE comes from the Debian packages, which are left as they are. Configuring
# fails when the patch does not apply, so a JUCE update cannot silently drop it.
find_program(ULKA_PATCH_PROGRAM patch)
if(NOT ULKA_PATCH_PROGRAM)
    message(FATAL_ERROR "The program 'patch' is needed to build the VST3 wrapper (scripts/install-deps.sh installs it)")
endif()

function(ulka_use_patched_vst3_wrapper)
    set(wrapper_target juce_audio_plugin_client_VST3)
    if(NOT TARGET ${wrapper_target})
        message(FATAL_ERROR "JUCE defines no ${wrapper_target}: the wrapper patch cannot be applied")
    endif()

    get_target_property(module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(original "${module_path}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
    set(patch_file "${PROJECT_SOURCE_DIR}/cmake/patches/vst3-wrapper-state-trailer.patch")
    set(work "${CMAKE_BINARY_DIR}/juce_patched/work")
    set(copy "${CMAKE_BINARY_DIR}/juce_patched/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")

    if(NOT EXISTS "${original}")
        message(FATAL_ERROR "JUCE's VST3 wrapper is not at ${original}")
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")

    # The package's file has CRLF line endings; the patch is kept with LF. Its
    # relative includes would look for the module's other files beside the
    # copy, so they name them through the module path instead.
    file(READ "${original}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REGEX REPLACE "#include \"\\.\\./utility/([A-Za-z_]+\\.h)\"" "#include <juce_audio_plugin_client/utility/\\1>" text "${text}")
    file(REMOVE_RECURSE "${work}")
    file(WRITE "${work}/VST3/juce_VST3_Wrapper.cpp" "${text}")

    execute_process(
        COMMAND "${ULKA_PATCH_PROGRAM}" --batch --forward --no-backup-if-mismatch -p1 -d "${work}" -i "${patch_file}"
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake/patches/vst3-wrapper-state-trailer.patch does not apply to ${original}:\n${output}")
    endif()

    # Rewritten only when it changes, so that configuring again rebuilds nothing.
    get_filename_component(copy_folder "${copy}" DIRECTORY)
    file(MAKE_DIRECTORY "${copy_folder}")
    file(COPY_FILE "${work}/VST3/juce_VST3_Wrapper.cpp" "${copy}" ONLY_IF_DIFFERENT)
    file(REMOVE_RECURSE "${work}")

    # The format's unit only includes the wrapper: the copy takes its place.
    get_target_property(sources ${wrapper_target} INTERFACE_SOURCES)
    set(replaced ${sources})
    list(FILTER replaced EXCLUDE REGEX "/juce_audio_plugin_client_VST3\\.cpp$")
    list(LENGTH sources before)
    list(LENGTH replaced after)
    math(EXPR removed "${before} - ${after}")
    if(NOT removed EQUAL 1)
        message(FATAL_ERROR "Expected one juce_audio_plugin_client_VST3.cpp among the sources of ${wrapper_target}, found ${removed}")
    endif()
    list(APPEND replaced "${copy}")
    set_property(TARGET ${wrapper_target} PROPERTY INTERFACE_SOURCES ${replaced})
endfunction()
