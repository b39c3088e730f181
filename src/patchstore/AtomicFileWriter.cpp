#include "patchstore/AtomicFileWriter.h"

bool AtomicFileWriter::write (const juce::File& target, const ContentWriter& writeContent)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    const auto folder = target.getParentDirectory();

    if (! folder.createDirectory().wasOk())
        return false;

    // Deleted by its destructor unless it has replaced the target.
    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream stream (temporary.getFile());

        if (! stream.openedOk())
            return false;

        if (writeContent != nullptr && ! writeContent (stream))
            return false;

        stream.flush();

        if (! stream.getStatus().wasOk())
            return false;
    } // closed before it is renamed

    return temporary.overwriteTargetFileWithTemporary();
}

bool AtomicFileWriter::writeText (const juce::File& target, const juce::String& text)
{
    return write (target, [&text] (juce::OutputStream& stream)
    {
        return stream.writeText (text, false, false, nullptr);
    });
}
