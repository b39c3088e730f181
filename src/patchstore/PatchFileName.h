#pragma once

#include <juce_core/juce_core.h>

// Turns a patch name into the patch's file in a folder, refusing every name
// that could write anywhere else: a patch name comes from the user (or from a
// file) and is used as a file name unchanged, so it must not be able to name
// a folder, climb out of the folder or carry characters no file name should.
class PatchFileName
{
public:
    // Ok when name may become a file name; otherwise a message saying why not.
    // Refused: empty or blank names, "/" and "\", "." and "..", and control
    // characters.
    static juce::Result check (const juce::String& name);

    // Whether a file a chooser returned is one the user could have named: no
    // "\" in its name, and a folder that exists. A chooser only shows
    // folders that exist, so an answer in one that does not came from a name
    // typed with "/", and writing it would make a folder of the name's first
    // part. The refusal reads "A " + what + " name cannot contain / or \.".
    static juce::Result checkChosenFile (const juce::File& chosen, const juce::String& what);

    // folder + "/" + name + ".xml" in result. Fails, leaving result alone, when
    // the name is refused, folder is no absolute path, or the file would not
    // lie directly in folder.
    static juce::Result resolve (const juce::String& folder, const juce::String& name, juce::File& result);

    static constexpr const char* extension = ".xml";
};
