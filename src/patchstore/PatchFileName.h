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

    // Whether a file a chooser returned lies where it could be written: a
    // full path, no "\" in its name (refused with "A " + what + " name
    // cannot contain / or \."), and a folder that exists. An answer in a
    // folder that does not exist (the start folder or one the user browsed
    // into, removed before the answer came, or a folder part typed with "/")
    // is refused with a message naming that folder as missing: writing there
    // would make the folder first.
    static juce::Result checkChosenFile (const juce::File& chosen, const juce::String& what);

    // The file called name directly inside folder, with name taken as one
    // plain file name: a leading "~" names no home folder, and nothing in it
    // is read as path syntax. An empty File when folder is no full path or
    // name cannot be a single file name ("", "." or "..", or one holding
    // "/"). Every file the instrument names inside a folder is made here;
    // juce::File::getChildFile would take "~name" for a user's home folder,
    // or for a path relative to the working folder.
    static juce::File childOf (const juce::File& folder, const juce::String& name);

    // A chosen file's name without the kind's own extension, whatever its
    // letter case; any other dot stays: "Pad v1.2.xml" and "Pad v1.2.XML"
    // give "Pad v1.2", and "Pad v1.2" stays "Pad v1.2".
    static juce::String withoutExtension (const juce::String& fileName, const juce::String& fileExtension = extension);

    // folder + "/" + name + ".xml" in result (made by childOf). Fails, leaving
    // result alone, when the name is refused, folder is no absolute path, or
    // the file would not lie directly in folder.
    static juce::Result resolve (const juce::String& folder, const juce::String& name, juce::File& result);

    static constexpr const char* extension = ".xml";

    // The longest file name Linux file systems keep (NAME_MAX), in bytes.
    static constexpr int maxFileNameBytes = 255;
};
