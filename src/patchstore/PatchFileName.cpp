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

juce::Result PatchFileName::checkChosenFile (const juce::File& chosen, const juce::String& what)
{
    // The framework's own chooser takes a typed "~name" for a home folder and
    // gives a bare name back when there is no such user.
    if (! chosen.getFullPathName().startsWithChar ('/'))
        return juce::Result::fail ("\"" + chosen.getFullPathName() + "\" is not a file in a folder. "
                                   "Choose a folder and type the " + what + " name again.");

    if (chosen.getFileName().containsChar ('\\'))
        return separatorRefusal (what);

    // A chooser only shows folders that exist: this one was removed while it
    // was open (whether it started there or the user browsed into it), or a
    // folder part was typed with the name. Either way it is not there.
    if (const auto folder = chosen.getParentDirectory(); ! folder.isDirectory())
        return juce::Result::fail ("The folder \"" + folder.getFullPathName() + "\" does not exist. "
                                   "Choose a folder that does.");

    return juce::Result::ok();
}

juce::File PatchFileName::childOf (const juce::File& folder, const juce::String& name)
{
    const auto folderPath = folder.getFullPathName();

    if (! folderPath.startsWithChar ('/') || name.isEmpty() || name == "." || name == ".." || name.containsChar ('/'))
        return {};

    // Built from the text: juce::File's constructor expands a leading "~"
    // only at the start of the whole path, which here is the folder's "/".
    const juce::File child (folderPath.endsWithChar ('/') ? folderPath + name
                                                          : folderPath + juce::File::getSeparatorString() + name);

    if (child.getParentDirectory() != folder || child.getFileName() != name)
        return {};

    return child;
}

juce::String PatchFileName::withoutExtension (const juce::String& fileName, const juce::String& fileExtension)
{
    if (fileExtension.isNotEmpty() && fileName.endsWithIgnoreCase (fileExtension))
        return fileName.dropLastCharacters (fileExtension.length());

    return fileName;
}

juce::Result PatchFileName::resolve (const juce::String& folder, const juce::String& name, juce::File& result)
{
    if (auto nameCheck = check (name); nameCheck.failed())
        return nameCheck;

    if (! juce::File::isAbsolutePath (folder) || folder.startsWithChar ('~'))
        return juce::Result::fail ("The patch folder \"" + folder + "\" is not a full path.");

    const auto file = childOf (juce::File (folder), name + extension);

    if (file == juce::File())
        return juce::Result::fail ("The patch name \"" + name + "\" leads out of its folder.");

    result = file;
    return juce::Result::ok();
}
