/*
 * Keeps a half-written output from ever showing under its final name. Creating makes an empty
 * temporary file and closes it again, so the caller writes by opening the temporary path and
 * should be done before commit renames it. A non-empty temporaryPath means there is a file to
 * clean up, which the destructor does on every path that skips commit.
 */
#include "QzOutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QzOutputFile::~QzOutputFile()
{
    discard();
}

bool QzOutputFile::create(const std::string& path, std::string& error)
{
    // Reusing the object drops an earlier output that was not committed.
    discard();
    const std::string::size_type slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
    {
        error = "cannot write '" + path + "': it names a directory";
        return false;
    }
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
        error = "cannot write '" + path + "': it is a directory";
        return false;
    }
    // The same directory keeps the rename within one file system: "out/a.mid" gives
    // "out/.a.mid.partial-XXXXXX".
    const std::string pattern =
        path.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." + name + ".partial-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0)
    {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; the finished output gets the usual
    // permissions a new file would have.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. With 022 the file gets
    // mode 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    ::close(fd);
    finalPath = path;
    temporaryPath = buffer.data();
    return true;
}

bool QzOutputFile::commit(std::string& error)
{
    if (temporaryPath.empty())
        return true;
    if (std::rename(temporaryPath.c_str(), finalPath.c_str()) != 0)
    {
        error = "cannot write '" + finalPath + "': " + std::strerror(errno);
        discard();
        return false;
    }
    // Clearing the path stops the destructor from removing anything after a successful rename.
    temporaryPath.clear();
    return true;
}

void QzOutputFile::discard()
{
    if (!temporaryPath.empty())
    {
        std::remove(temporaryPath.c_str());
        temporaryPath.clear();
    }
}
