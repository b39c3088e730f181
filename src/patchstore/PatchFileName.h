#pragma once

#include <juce_core/juce_core.h>

// Turns a patch name into the patch's file in a folder, refusing every name
// that could write anywhere else: a patch name comes from the user (or from a
// file) and is used as a file name unchanged, so it must not be able to name
// a folder, climb out of the folder or carry characters no file name should.
// The same rules hold for every file the user names: presets and collection
// files too.
class PatchFileName
{
public:
    // Ok when name, followed by fileExtension, may become a file name;
    // otherwise a message saying why not, naming the file as what ("patch",
    // "preset", "collection file"). Refused: empty or blank names, "/" and
    // "\", names made only of dots and spaces, a leading dot (a hidden file,
    // which the library, the choosers and file managers leave out), control
    // characters, and a name whose file name is longer than a file system
    // keeps (maxFileNameBytes in UTF-8, the extension included). Spaces and
    // dots elsewhere, a trailing one included, are kept as typed.
    static juce::Result check (const juce::String& name, const juce::String& what = "patch",
                               const juce::String& fileExtension = extension);

    // Whether a file a chooser returned lies where it could be written: no
    // "\" in its name, and a folder that exists. A chooser only lists folders
    // that exist, so an answer in one that does not came either from a name
    // typed with "/" (writing it would make a folder of the name's first
    // part; refused with "A " + what + " name cannot contain / or \.") or,
    // when it is startFolder itself, from a start folder that is gone, which
    // the refusal names.
    static juce::Result checkChosenFile (const juce::File& chosen, const juce::String& what,
                                         const juce::File& startFolder = {});

    // folder + "/" + name + ".xml" in result. Fails, leaving result alone, when
    // the name is refused, folder is no absolute path, or the file would not
    // lie directly in folder.
    static juce::Result resolve (const juce::String& folder, const juce::String& name, juce::File& result);

    static constexpr const char* extension = ".xml";

    // The longest file name Linux file systems keep (NAME_MAX), in bytes.
    static constexpr int maxFileNameBytes = 255;
};
