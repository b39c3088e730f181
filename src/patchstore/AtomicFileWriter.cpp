#include "patchstore/AtomicFileWriter.h"

#include "patchstore/PatchFileName.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFullPathName() + "\"";
}

juce::Result cannotSave (const juce::File& target, const juce::String& reason)
{
    return juce::Result::fail ("Could not save " + quoted (target) + ": " + reason + ".");
}

juce::String systemReason (int error)
{
    return juce::String (std::strerror (error)).toLowerCase();
}

// The reason juce gives is strerror's text; shown in the same case as ours.
juce::String lowerFirst (const juce::String& text)
{
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

// The temporary file is named after the target, with "_temp" and up to eight
// hex digits before the extension, in the target's own folder, as one plain
// file name (a target named "~Lead.xml" gets "~Lead_temp1a2b3c4d.xml" beside
// it, never a file in a home folder or in the working folder, from which the
// final rename could not reach the target). For a target whose name is near
// the longest a file name may be, the target's part is shortened, so that any
// name the user may give can be saved. The name is one that nothing at all
// is at, not even a link. An empty File when the target has no full path.
juce::File temporaryFileFor (const juce::File& target)
{
    static std::mutex randomLock;
    static juce::Random random;

    const auto folder = target.getParentDirectory();
    const auto extension = target.getFileExtension();

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        auto base = target.getFileNameWithoutExtension();
        juce::String tag;

        {
            const std::lock_guard<std::mutex> guard (randomLock);
            tag = "_temp" + juce::String::toHexString (random.nextInt());
        }

        while (base.isNotEmpty() && (base + tag + extension).getNumBytesAsUTF8() > (size_t) PatchFileName::maxFileNameBytes)
            base = base.dropLastCharacters (1);

        const auto candidate = PatchFileName::childOf (folder, base + tag + extension);

        if (candidate == juce::File())
            return {};

        struct stat entry {};

        if (::lstat (candidate.getFullPathName().toRawUTF8(), &entry) != 0 && errno == ENOENT)
            return candidate;
    }

    return {};
}
}

juce::Result AtomicFileWriter::createFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return juce::Result::fail ("No folder was given.");

    if (folder.isDirectory())
        return juce::Result::ok();

    // The nearest part of the path that is on disk decides: a file there can
    // never hold a folder, whoever asks.
    auto existing = folder;

    while (! existing.exists() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    if (existing.exists() && ! existing.isDirectory())
        return juce::Result::fail ("The folder " + quoted (folder) + " cannot be created: " + quoted (existing)
                                   + " is a file, not a folder.");

    if (const auto made = folder.createDirectory(); made.failed())
        return juce::Result::fail ("The folder " + quoted (folder) + " cannot be created: "
                                   + lowerFirst (made.getErrorMessage()) + ".");

    return juce::Result::ok();
}

bool AtomicFileWriter::canWriteInto (const juce::File& folder)
{
    return folder.isDirectory() && ::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
}

juce::Result AtomicFileWriter::tryWrite (const juce::File& target, const ContentWriter& writeContent)
{
    if (target == juce::File())
        return juce::Result::fail ("Could not save: no file was chosen.");

    if (target.isDirectory())
        return cannotSave (target, "a folder of that name is in the way");

    const auto folder = target.getParentDirectory();

    if (const auto made = createFolder (folder); made.failed())
        return cannotSave (target, lowerFirst (made.getErrorMessage()).trimCharactersAtEnd ("."));

    const auto temporaryName = temporaryFileFor (target);

    if (temporaryName == juce::File())
        return cannotSave (target, "no temporary file can be named in " + quoted (folder));

    // Deleted by its destructor unless it has replaced the target.
    juce::TemporaryFile temporary (target, temporaryName);

    {
        juce::FileOutputStream stream (temporary.getFile());

        if (! stream.openedOk())
            return cannotSave (target, "no file can be created in " + quoted (folder) + " ("
                                           + lowerFirst (stream.getStatus().getErrorMessage()) + ")");

        if (writeContent != nullptr && ! writeContent (stream))
            return cannotSave (target, stream.getStatus().failed() ? lowerFirst (stream.getStatus().getErrorMessage())
                                                                   : juce::String ("its content could not be made"));

        stream.flush();

        if (! stream.getStatus().wasOk())
            return cannotSave (target, lowerFirst (stream.getStatus().getErrorMessage()));
    } // closed before it is renamed

    // One attempt, so that the reason is the system's own; the framework's
    // retries would only delay the message.
    if (::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return cannotSave (target, systemReason (errno));

    return juce::Result::ok();
}

juce::Result AtomicFileWriter::tryWriteText (const juce::File& target, const juce::String& text)
{
    return tryWrite (target, [&text] (juce::OutputStream& stream)
    {
        return stream.writeText (text, false, false, nullptr);
    });
}

bool AtomicFileWriter::write (const juce::File& target, const ContentWriter& writeContent)
{
    return tryWrite (target, writeContent).wasOk();
}

bool AtomicFileWriter::writeText (const juce::File& target, const juce::String& text)
{
    return tryWriteText (target, text).wasOk();
}
