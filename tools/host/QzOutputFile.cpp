#include "QzOutputFile.h"

#include "QzMessageText.h"
#include "QzTemporaryFiles.h"
#include "QzToolError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QzOutputFile::~QzOutputFile()
{
    discard();
}

namespace
{

constexpr int cMaxLinks = 40; // as the system's own limit on a path's links

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path a symbolic link chain ends at (which need not exist); path itself
// when it is no link.
std::string followLinks(const std::string& path)
{
    std::string target = path;
    for (int links = 0;; ++links)
    {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return target;
        if (links == cMaxLinks)
            throw QzToolError("cannot write '" + path + "': " + std::strerror(ELOOP));
        std::vector<char> text(static_cast<std::size_t>(status.st_size) + 256);
        const ssize_t length = readlink(target.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<std::size_t>(length) >= text.size())
            throw QzToolError("cannot write '" + path + "': cannot read the link '" + target + "'");
        const std::string link(text.data(), static_cast<std::size_t>(length));
        target = link.front() == '/' ? link : folderOf(target) + link;
    }
}

// The temporary file's name beside target: the output's name with a dot
// before it and a unique ending after it, its name cut (at a character) so
// that the whole stays within the folder's limit on a name's length.
std::string temporaryPattern(const std::string& target)
{
    const std::string folder = folderOf(target);
    const std::string name = target.substr(folder.size());
    const std::string ending = ".partial-XXXXXX";
    const long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const std::size_t room =
        (limit > 0 ? static_cast<std::size_t>(limit) : std::size_t(255)) - 1 - ending.size();
    return folder + "." + qzCutAtCharacter(name, room) + ending;
}

} // namespace

void QzOutputFile::create(const std::string& path)
{
    discard();
    const std::string::size_type slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        throw QzToolError("cannot write '" + path + "': it names a directory");
    // A link is the user's way of naming its target: the target is what gets
    // written, and the link stays. The system follows the links for what
    // exists (also the links of /proc, such as /dev/stdout, whose text is
    // no path); a dangling link's chain is followed here, to what it would
    // make.
    struct stat status;
    const bool exists = stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode))
    {
        if (S_ISDIR(status.st_mode))
            throw QzToolError("cannot write '" + path + "': it is a directory");
        if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode))
            throw QzToolError("cannot write '" + path + "': it is " +
                              (S_ISSOCK(status.st_mode)  ? "a socket"
                               : S_ISBLK(status.st_mode) ? "a block device"
                                                         : "not a regular file") +
                              ", which is not replaced");
        // A pipe or a device (a terminal, /dev/null) is written straight
        // through, never replaced.
        finalPath = path;
        writePath = path;
        direct = true;
        return;
    }
    std::string target = followLinks(path);
    if (exists)
    {
        std::vector<char> resolved(PATH_MAX + 1);
        if (realpath(path.c_str(), resolved.data()) != nullptr)
            target = resolved.data();
    }
    const std::string pattern = temporaryPattern(target);
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = -1;
    {
        // Made and listed for the signal handlers as one step: a signal
        // after it removes the file.
        QzTemporaryFiles::QzSignalBlock block;
        fd = mkstemp(buffer.data());
        if (fd < 0)
            throw QzToolError("cannot write '" + path + "': " + std::strerror(errno));
        if (!QzTemporaryFiles::add(buffer.data()))
        {
            ::close(fd);
            unlink(buffer.data());
            throw QzToolError("cannot write '" + path + "': too many outputs at once");
        }
    }
    // mkstemp makes the file private; the finished output gets the usual
    // permissions a new file would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    ::close(fd);
    finalPath = path;
    targetPath = target;
    writePath = buffer.data();
    direct = false;
}

void QzOutputFile::write(const std::vector<std::uint8_t>& bytes)
{
    errno = 0;
    std::ofstream stream(writePath, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    stream.close();
    if (!stream)
        throw QzToolError("cannot write '" + finalPath + "'" +
                          (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()));
}

void QzOutputFile::commit()
{
    if (writePath.empty())
        return;
    if (!direct && std::rename(writePath.c_str(), targetPath.c_str()) != 0)
    {
        const std::string reason = std::strerror(errno);
        discard();
        throw QzToolError("cannot write '" + finalPath + "': " + reason);
    }
    if (!direct)
        QzTemporaryFiles::drop(writePath);
    writePath.clear();
}

void QzOutputFile::commitAll(std::initializer_list<QzOutputFile*> outputs)
{
    // Every temporary file must still be there before any is renamed.
    for (QzOutputFile* output : outputs)
    {
        struct stat status;
        if (output->isOpen() && !output->direct && stat(output->writePath.c_str(), &status) != 0)
        {
            const std::string reason = std::strerror(errno);
            for (QzOutputFile* other : outputs)
                other->discard();
            throw QzToolError("cannot write '" + output->finalPath + "': its temporary file '" +
                              output->writePath + "' is gone: " + reason);
        }
    }
    for (QzOutputFile* output : outputs)
    {
        try
        {
            output->commit();
        }
        catch (...)
        {
            for (QzOutputFile* other : outputs)
                other->discard();
            throw;
        }
    }
}

void QzOutputFile::discard()
{
    // What goes straight through is out already; only a temporary file is
    // taken back.
    if (!writePath.empty() && !direct)
    {
        std::remove(writePath.c_str());
        QzTemporaryFiles::drop(writePath);
    }
    writePath.clear();
}

void QzOutputFile::writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    QzOutputFile output;
    output.create(path);
    output.write(bytes);
    output.commit();
}
