#include "patchstore/UserTrash.h"

#include "patchstore/AtomicFileWriter.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstring>
 #include <ctime>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
juce::Result refused (const juce::File& file, const juce::String& why)
{
    return juce::Result::fail ("\"" + file.getFullPathName() + "\" could not be moved to the trash: " + why);
}

#if JUCE_LINUX || JUCE_BSD
juce::String systemReason (int error)
{
    return juce::String (std::strerror (error)) + ".";
}

// The trash and its two folders are the user's alone.
juce::Result makePrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();

    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0 || folder.isDirectory())
        return juce::Result::ok();

    return juce::Result::fail ("the trash folder \"" + folder.getFullPathName() + "\" could not be made: "
                               + systemReason (errno));
}

juce::String localDeletionDate()
{
    const auto now = std::time (nullptr);
    std::tm local {};
    localtime_r (&now, &local);

    char text[32] {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Creates info/NAME.trashinfo for the first free NAME, never replacing a file
// (O_EXCL makes the name this move's even against another program trashing
// at the same moment), and returns that NAME, or an empty string with why.
juce::String reserveName (const juce::File& file, const juce::File& files, const juce::File& info,
                          const juce::String& content, juce::String& why)
{
    const auto stem = file.isDirectory() ? file.getFileName() : file.getFileNameWithoutExtension();
    const auto extension = file.isDirectory() ? juce::String() : file.getFileExtension();
    const auto utf8 = content.toStdString();

    for (int number = 1; number < 10000; ++number)
    {
        const auto name = number == 1 ? file.getFileName() : stem + "." + juce::String (number) + extension;

        if (files.getChildFile (name).exists())
            continue;

        const auto infoPath = info.getChildFile (name + ".trashinfo").getFullPathName();
        const int fd = ::open (infoPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            why = "its trash information could not be written: " + systemReason (errno);
            return {};
        }

        const bool written = ::write (fd, utf8.data(), utf8.size()) == (ssize_t) utf8.size();
        const int writeError = errno;
        const bool closed = ::close (fd) == 0;

        if (written && closed)
            return name;

        ::unlink (infoPath.toRawUTF8());
        why = "its trash information could not be written: " + systemReason (written ? errno : writeError);
        return {};
    }

    why = "the trash holds too many files of this name.";
    return {};
}

// A rename where it can; across file systems a copy followed by deleting the
// original, undone when any part of it fails.
juce::String moveInto (const juce::File& file, const juce::File& destination)
{
    if (::rename (file.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8()) == 0)
        return {};

    if (errno != EXDEV)
        return systemReason (errno);

    const bool copied = file.isDirectory() ? file.copyDirectoryTo (destination) : file.copyFileTo (destination);

    if (! copied)
    {
        destination.deleteRecursively();
        return "it could not be copied into the trash, which lies on another disk.";
    }

    if (! file.deleteRecursively() || file.exists())
    {
        // Part of it may be gone already; what is left stays, and so does the
        // complete copy, rather than losing anything.
        if (! file.exists())
            return {};

        if (file.isDirectory())
            return "it was copied into the trash but could not be removed from its folder.";

        destination.deleteFile();
        return "it could not be removed from its folder.";
    }

    return {};
}
#endif
}

juce::File UserTrash::getTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (juce::File::isAbsolutePath (dataHome) && ! dataHome.startsWithChar ('~'))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

juce::String UserTrash::escapePath (const juce::String& path)
{
    juce::String escaped;
    const char* hex = "0123456789ABCDEF";

    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;

        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';

        if (plain)
            escaped << (char) c;
        else
            escaped << '%' << hex[c >> 4] << hex[c & 0x0f];
    }

    return escaped;
}

juce::Result UserTrash::moveToTrash (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.exists())
        return refused (file, "it does not exist.");

   #if JUCE_LINUX || JUCE_BSD
    const auto trash = getTrashFolder();

    if (const auto parent = AtomicFileWriter::createFolder (trash.getParentDirectory()); parent.failed())
        return refused (file, parent.getErrorMessage());

    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    for (const auto& folder : { trash, files, info })
        if (const auto made = makePrivateFolder (folder); made.failed())
            return refused (file, made.getErrorMessage());

    // Written before the move, so that a file in the trash always has it.
    const auto content = "[Trash Info]\nPath=" + escapePath (file.getFullPathName()) + "\nDeletionDate="
                         + localDeletionDate() + "\n";
    juce::String why;
    const auto name = reserveName (file, files, info, content, why);

    if (name.isEmpty())
        return refused (file, why);

    const auto infoFile = info.getChildFile (name + ".trashinfo");

    if (const auto failed = moveInto (file, files.getChildFile (name)); failed.isNotEmpty())
    {
        if (! files.getChildFile (name).exists())
            infoFile.deleteFile();

        return refused (file, failed);
    }

    return juce::Result::ok();
   #else
    if (file.moveToTrash() && ! file.exists())
        return juce::Result::ok();

    return refused (file, "the system's trash did not take it.");
   #endif
}
