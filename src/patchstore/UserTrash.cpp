#include "patchstore/UserTrash.h"

#include "patchstore/AtomicFileWriter.h"
#include "patchstore/PatchFileName.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstdio>
 #include <cstring>
 #include <climits>
 #include <ctime>
 #include <dirent.h>
 #include <fcntl.h>
 #include <string>
 #include <sys/stat.h>
 #include <unistd.h>
 #include <utility>
 #include <vector>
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

UserTrash::WriteFunction writerForTesting = nullptr;

// Writes every byte or returns the error that stopped it: what a write
// leaves over is written again, and a write that takes nothing means the
// disk is full.
int writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = writerForTesting != nullptr ? writerForTesting (fd, data, size) : ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written < 0)
            return errno;

        if (written == 0)
            return ENOSPC;

        data += written;
        size -= (size_t) written;
    }

    return 0;
}

// Fills buffer as far as the file goes; the count read, or -1.
ssize_t readAll (int fd, std::vector<char>& buffer)
{
    size_t filled = 0;

    while (filled < buffer.size())
    {
        const auto got = ::read (fd, buffer.data() + filled, buffer.size() - filled);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return -1;

        if (got == 0)
            break;

        filled += (size_t) got;
    }

    return (ssize_t) filled;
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

// Whether nothing at all lies at path: no file, folder or link, not even a
// link whose target is gone. Fails (with why) when the folder cannot be read.
bool nothingAt (const juce::File& path, bool& free, juce::String& why)
{
    struct stat entry {};

    if (::lstat (path.getFullPathName().toRawUTF8(), &entry) == 0)
    {
        free = false;
        return true;
    }

    if (errno == ENOENT)
    {
        free = true;
        return true;
    }

    why = "the trash could not be read: " + systemReason (errno);
    return false;
}

// Creates info/NAME.trashinfo for the first free NAME, never replacing a file
// (O_EXCL makes the name this move's even against another program trashing
// at the same moment), and returns that NAME, or an empty string with why.
// A NAME is free only while nothing at all is at files/NAME, a link whose
// target is gone included. Every NAME is one plain file name in its folder.
// The search starts at number (1 is the file's own name, 2 on ".2" before its
// extension, and so on), which is left at the one taken.
juce::String reserveName (const juce::File& file, const juce::File& files, const juce::File& info,
                          const juce::String& content, int& number, juce::String& why)
{
    const auto stem = file.isDirectory() ? file.getFileName() : file.getFileNameWithoutExtension();
    const auto extension = file.isDirectory() ? juce::String() : file.getFileExtension();
    const auto utf8 = content.toStdString();

    for (; number < 10000; ++number)
    {
        const auto name = number == 1 ? file.getFileName() : stem + "." + juce::String (number) + extension;
        const auto entry = PatchFileName::childOf (files, name);
        const auto record = PatchFileName::childOf (info, name + ".trashinfo");

        if (entry == juce::File() || record == juce::File())
        {
            why = "\"" + name + "\" cannot be a name in the trash.";
            return {};
        }

        bool free = false;

        if (! nothingAt (entry, free, why))
            return {};

        if (! free)
            continue;

        const auto infoPath = record.getFullPathName();
        const int fd = ::open (infoPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            why = "its trash information could not be written: " + systemReason (errno);
            return {};
        }

        auto error = writeAll (fd, utf8.data(), utf8.size());

        if (error == 0 && ::fsync (fd) != 0)
            error = errno;

        if (::close (fd) != 0 && error == 0)
            error = errno;

        if (error == 0)
            return name;

        ::unlink (infoPath.toRawUTF8());
        why = "its trash information could not be written: " + systemReason (error);
        return {};
    }

    why = "the trash holds too many files of this name.";
    return {};
}

// Closes its descriptor however the copy below ends.
struct Descriptor
{
    explicit Descriptor (int descriptor) : fd (descriptor) {}
    ~Descriptor() { if (fd >= 0) ::close (fd); }

    int release() { return std::exchange (fd, -1); }

    int fd;

    JUCE_DECLARE_NON_COPYABLE (Descriptor)
};

juce::String quoted (const std::string& path)
{
    return "\"" + juce::String::fromUTF8 (path.c_str()) + "\"";
}

juce::String couldNot (const std::string& path, const char* what, int error)
{
    return quoted (path) + " could not be " + what + ": " + systemReason (error);
}

// The names in a folder, without "." and "..".
bool listFolder (const std::string& folder, std::vector<std::string>& names)
{
    auto* dir = ::opendir (folder.c_str());

    if (dir == nullptr)
        return false;

    errno = 0;

    while (const auto* entry = ::readdir (dir))
    {
        if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            names.emplace_back (entry->d_name);

        errno = 0;
    }

    const int error = errno;
    ::closedir (dir);
    errno = error;
    return error == 0;
}

juce::String syncFolder (const std::string& folder)
{
    Descriptor dir (::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (dir.fd < 0 || ::fsync (dir.fd) != 0)
        return couldNot (folder, "written", errno);

    return {};
}

juce::String copyEntry (const std::string& from, const std::string& to, bool& made);

juce::String copyFile (const std::string& from, const std::string& to, const struct stat& original, bool& made)
{
    Descriptor in (::open (from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));

    if (in.fd < 0)
        return couldNot (from, "read", errno);

    Descriptor out (::open (to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));

    if (out.fd < 0)
        return couldNot (to, "made", errno);

    made = true;
    std::vector<char> buffer (1 << 16);

    for (;;)
    {
        const auto got = ::read (in.fd, buffer.data(), buffer.size());

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return couldNot (from, "read", errno);

        if (got == 0)
            break;

        if (const auto error = writeAll (out.fd, buffer.data(), (size_t) got); error != 0)
            return couldNot (to, "written", error);
    }

    // As the original was; a file system that keeps no modes or times loses
    // nothing that matters by refusing them.
    (void) ::fchmod (out.fd, original.st_mode & 0777);
    const struct timespec times[2] { original.st_atim, original.st_mtim };
    (void) ::futimens (out.fd, times);

    // A full disk may only show when the data reaches it.
    if (::fsync (out.fd) != 0 || ::close (out.release()) != 0)
        return couldNot (to, "written", errno);

    return {};
}

juce::String copyLink (const std::string& from, const std::string& to, bool& made)
{
    std::vector<char> target (PATH_MAX + 1);
    const auto length = ::readlink (from.c_str(), target.data(), target.size() - 1);

    if (length < 0)
        return couldNot (from, "read", errno);

    if (::symlink (std::string (target.data(), (size_t) length).c_str(), to.c_str()) != 0)
        return couldNot (to, "made", errno);

    made = true;
    return {};
}

// The folder stays open to its owner until it is thrown away, so that a
// partial copy can always be removed.
juce::String copyFolder (const std::string& from, const std::string& to, const struct stat& original, bool& made)
{
    if (::mkdir (to.c_str(), 0700) != 0)
        return couldNot (to, "made", errno);

    made = true;
    std::vector<std::string> names;

    if (! listFolder (from, names))
        return couldNot (from, "read", errno);

    for (const auto& name : names)
    {
        bool madeChild = false;

        if (const auto failed = copyEntry (from + "/" + name, to + "/" + name, madeChild); failed.isNotEmpty())
            return failed;
    }

    (void) ::chmod (to.c_str(), (original.st_mode & 0777) | 0700);
    const struct timespec times[2] { original.st_atim, original.st_mtim };
    (void) ::utimensat (AT_FDCWD, to.c_str(), times, 0);
    return syncFolder (to);
}

juce::String copyEntry (const std::string& from, const std::string& to, bool& made)
{
    struct stat original {};

    if (::lstat (from.c_str(), &original) != 0)
        return couldNot (from, "read", errno);

    if (S_ISREG (original.st_mode))
        return copyFile (from, to, original, made);

    if (S_ISDIR (original.st_mode))
        return copyFolder (from, to, original, made);

    if (S_ISLNK (original.st_mode))
        return copyLink (from, to, made);

    return quoted (from) + " is neither a file, a folder nor a link, and cannot be copied.";
}

juce::String differs (const std::string& copy)
{
    return "the copy " + quoted (copy) + " differs from the original.";
}

juce::String sameContent (const std::string& original, const std::string& copy)
{
    Descriptor a (::open (original.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));

    if (a.fd < 0)
        return couldNot (original, "read", errno);

    Descriptor b (::open (copy.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));

    if (b.fd < 0)
        return couldNot (copy, "read", errno);

    std::vector<char> left (1 << 16), right (1 << 16);

    for (;;)
    {
        const auto gotLeft = readAll (a.fd, left);

        if (gotLeft < 0)
            return couldNot (original, "read", errno);

        const auto gotRight = readAll (b.fd, right);

        if (gotRight < 0)
            return couldNot (copy, "read", errno);

        if (gotLeft != gotRight || std::memcmp (left.data(), right.data(), (size_t) gotLeft) != 0)
            return differs (copy);

        if (gotLeft == 0)
            return {};
    }
}

// Compares the copy with the original, folders entry by entry: the same
// kinds, names, sizes, bytes and link targets.
juce::String sameEntry (const std::string& original, const std::string& copy)
{
    struct stat a {}, b {};

    if (::lstat (original.c_str(), &a) != 0)
        return couldNot (original, "read", errno);

    if (::lstat (copy.c_str(), &b) != 0)
        return couldNot (copy, "read", errno);

    if ((a.st_mode & S_IFMT) != (b.st_mode & S_IFMT))
        return differs (copy);

    if (S_ISREG (a.st_mode))
        return a.st_size != b.st_size ? differs (copy) : sameContent (original, copy);

    if (S_ISLNK (a.st_mode))
    {
        std::vector<char> left (PATH_MAX + 1), right (PATH_MAX + 1);
        const auto gotLeft = ::readlink (original.c_str(), left.data(), left.size());
        const auto gotRight = ::readlink (copy.c_str(), right.data(), right.size());

        if (gotLeft < 0 || gotRight < 0)
            return couldNot (gotLeft < 0 ? original : copy, "read", errno);

        return gotLeft == gotRight && std::memcmp (left.data(), right.data(), (size_t) gotLeft) == 0 ? juce::String()
                                                                                                     : differs (copy);
    }

    std::vector<std::string> names, copied;

    if (! listFolder (original, names))
        return couldNot (original, "read", errno);

    if (! listFolder (copy, copied))
        return couldNot (copy, "read", errno);

    if (names.size() != copied.size())
        return differs (copy);

    for (const auto& name : names)
        if (const auto failed = sameEntry (original + "/" + name, copy + "/" + name); failed.isNotEmpty())
            return failed;

    return {};
}

// A rename that never replaces what is at to: false with errno set when it
// did not happen. Where the file system cannot promise that, the name is
// looked at first and renamed over only while nothing is there.
bool renameWithoutReplacing (const std::string& from, const std::string& to)
{
   #if defined (RENAME_NOREPLACE)
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;

    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
   #endif

    struct stat entry {};

    if (::lstat (to.c_str(), &entry) == 0)
    {
        errno = EEXIST;
        return false;
    }

    return ::rename (from.c_str(), to.c_str()) == 0;
}

// Set by moveInto when the name it was given was taken meanwhile, by another
// program trashing at the same moment: the move may take the next name.
constexpr const char* nameTaken = "the name in the trash was taken meanwhile.";

// A rename where it can. Across file systems a copy, every write of it
// checked and flushed, compared with the original; only a copy found whole
// lets the original go. A copy that failed is removed again. Never replaces
// anything already at destination.
juce::String moveInto (const juce::File& file, const juce::File& destination)
{
    const auto from = file.getFullPathName().toStdString();
    const auto to = destination.getFullPathName().toStdString();

    if (writerForTesting == nullptr && renameWithoutReplacing (from, to))
        return {};

    if (writerForTesting == nullptr && errno == EEXIST)
        return nameTaken;

    if (writerForTesting == nullptr && errno != EXDEV)
        return systemReason (errno);

    bool made = false;
    auto failed = copyEntry (from, to, made);

    if (failed.isEmpty())
        failed = sameEntry (from, to);

    if (failed.isEmpty())
        failed = syncFolder (destination.getParentDirectory().getFullPathName().toStdString());

    if (failed.isNotEmpty())
    {
        // Only what this move made: a name taken meanwhile by another
        // program stays that program's.
        if (made)
            destination.deleteRecursively();

        return "it could not be copied into the trash, which lies on another disk: " + failed;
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

    // A name taken between its reservation and the move (by another program)
    // is given back, and the next one tried.
    for (int number = 1;; ++number)
    {
        juce::String why;
        const auto name = reserveName (file, files, info, content, number, why);

        if (name.isEmpty())
            return refused (file, why);

        const auto entry = PatchFileName::childOf (files, name);
        const auto infoFile = PatchFileName::childOf (info, name + ".trashinfo");
        const auto failed = moveInto (file, entry);

        if (failed.isEmpty())
            break;

        bool free = false;

        // The record goes unless something of this move stayed under the name.
        if (failed == nameTaken || (nothingAt (entry, free, why) && free))
            infoFile.deleteFile();

        if (failed != nameTaken)
            return refused (file, failed);
    }

    return juce::Result::ok();
   #else
    if (file.moveToTrash() && ! file.exists())
        return juce::Result::ok();

    return refused (file, "the system's trash did not take it.");
   #endif
}

void UserTrash::simulateAnotherDiskForTesting (WriteFunction writer)
{
   #if JUCE_LINUX || JUCE_BSD
    writerForTesting = writer;
   #else
    juce::ignoreUnused (writer);
   #endif
}
