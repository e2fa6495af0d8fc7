#include "QzOutputFile.h"

#include "QzToolError.h"

#include <cerrno>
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

void QzOutputFile::create(const std::string& path)
{
    discard();
    const std::string::size_type slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
    {
        throw QzToolError("cannot write '" + path + "': it names a directory");
    }
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
    {
        throw QzToolError("cannot write '" + path + "': it is a directory");
    }
    const std::string pattern =
        path.substr(0, slash == std::string::npos ? 0 : slash + 1) + "." + name + ".partial-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0)
    {
        throw QzToolError("cannot write '" + path + "': " + std::strerror(errno));
    }
    // mkstemp makes the file private; the finished output gets the usual
    // permissions a new file would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    ::close(fd);
    finalPath = path;
    temporaryPath = buffer.data();
}

void QzOutputFile::write(const std::vector<std::uint8_t>& bytes)
{
    std::ofstream stream(temporaryPath, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    stream.close();
    if (!stream)
        throw QzToolError("cannot write '" + finalPath + "'");
}

void QzOutputFile::commit()
{
    if (temporaryPath.empty())
        return;
    if (std::rename(temporaryPath.c_str(), finalPath.c_str()) != 0)
    {
        const std::string reason = std::strerror(errno);
        discard();
        throw QzToolError("cannot write '" + finalPath + "': " + reason);
    }
    temporaryPath.clear();
}

void QzOutputFile::discard()
{
    if (!temporaryPath.empty())
    {
        std::remove(temporaryPath.c_str());
        temporaryPath.clear();
    }
}

void QzOutputFile::writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    QzOutputFile output;
    output.create(path);
    output.write(bytes);
    output.commit();
}
