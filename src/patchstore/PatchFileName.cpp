#include "patchstore/PatchFileName.h"

namespace
{
juce::Result separatorRefusal (const juce::String& what)
{
    return juce::Result::fail ("A " + what + " name cannot contain / or \\.");
}

bool isControlCharacter (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}
}

juce::Result PatchFileName::check (const juce::String& name, const juce::String& what, const juce::String& fileExtension)
{
    if (name.trim().isEmpty())
        return juce::Result::fail ("A " + what + " needs a name.");

    if (name.containsAnyOf ("/\\"))
        return separatorRefusal (what);

    if (name.containsOnly (". "))
        return juce::Result::fail ("\"" + name + "\" cannot be a " + what + " name.");

    // The library scan, the load choosers and file managers all leave hidden
    // files out: such a file would be saved and never seen again.
    if (name.startsWithChar ('.'))
        return juce::Result::fail ("A " + what + " name cannot start with a dot: the file would be hidden.");

    for (auto c : name)
        if (isControlCharacter (c))
            return juce::Result::fail ("A " + what + " name cannot contain control characters.");

    const auto fileName = name + fileExtension;

    if (const auto bytes = static_cast<int> (fileName.getNumBytesAsUTF8()); bytes > maxFileNameBytes)
        return juce::Result::fail ("The " + what + " name is too long: its file name \"" + fileName + "\" has "
                                   + juce::String (bytes) + " bytes, and a file name can have at most "
                                   + juce::String (maxFileNameBytes) + ".");

    return juce::Result::ok();
}

juce::Result PatchFileName::checkChosenFile (const juce::File& chosen, const juce::String& what, const juce::File& startFolder)
{
    if (chosen.getFileName().containsChar ('\\'))
        return separatorRefusal (what);

    if (const auto folder = chosen.getParentDirectory(); ! folder.isDirectory())
    {
        if (folder == startFolder)
            return juce::Result::fail ("The folder \"" + folder.getFullPathName() + "\" does not exist. "
                                       "Choose a folder that does.");

        return separatorRefusal (what);
    }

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
