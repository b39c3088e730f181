#include "patchstore/PatchFileName.h"

namespace
{
juce::Result separatorRefusal (const juce::String& what)
{
    return juce::Result::fail ("A " + what + " name cannot contain / or \\.");
}
}

juce::Result PatchFileName::check (const juce::String& name)
{
    if (name.trim().isEmpty())
        return juce::Result::fail ("A patch needs a name.");

    if (name.containsAnyOf ("/\\"))
        return separatorRefusal ("patch");

    if (name == "." || name == "..")
        return juce::Result::fail ("\"" + name + "\" cannot be a patch name.");

    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return juce::Result::fail ("A patch name cannot contain control characters.");

    return juce::Result::ok();
}

juce::Result PatchFileName::checkChosenFile (const juce::File& chosen, const juce::String& what)
{
    if (chosen.getFileName().containsChar ('\\') || ! chosen.getParentDirectory().isDirectory())
        return separatorRefusal (what);

    return juce::Result::ok();
}

juce::Result PatchFileName::resolve (const juce::String& folder, const juce::String& name, juce::File& result)
{
    if (auto nameCheck = check (name); nameCheck.failed())
        return nameCheck;

    if (! juce::File::isAbsolutePath (folder) || folder.startsWithChar ('~'))
        return juce::Result::fail ("The patch folder \"" + folder + "\" is not a full path.");

    const juce::File directory (folder);

    // Built from the text rather than with getChildFile, which would read a
    // leading "~" in the name as someone's home folder.
    const juce::File file (directory.getFullPathName() + juce::File::getSeparatorString() + name + extension);

    if (file.getParentDirectory() != directory)
        return juce::Result::fail ("The patch name \"" + name + "\" leads out of its folder.");

    result = file;
    return juce::Result::ok();
}
