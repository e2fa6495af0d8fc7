/*
 * Reads a file into memory piece by piece and throws a QzToolError as soon as its content would
 * pass the limit. Each refusal after the open closes the descriptor before it throws.
 */
#include "QzBoundedFile.h"

#include "QzToolError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QzBoundedFile
{

std::string read(const std::string& path, const char* what, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw QzToolError(std::string("cannot read ") + what + " '" + path +
                          "': " + std::strerror(errno));
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode))
    {
        ::close(fd);
        throw QzToolError(std::string("cannot read ") + what + " '" + path +
                          "': it is a directory");
    }
    const std::string tooLarge = std::string(what) + " '" + path + "' is larger than " +
                                 describeSize(maxBytes) + ", the most read of a " + what;
    if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > maxBytes)
    {
        ::close(fd);
        throw QzToolError(tooLarge);
    }
    std::string text;
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        // A signal that interrupted the read is no failure, so the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            // Kept before the close, which may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw QzToolError(std::string("cannot read ") + what + " '" + path +
                              "': " + std::strerror(error));
        }
        if (got == 0)
            break;
        // Checked before the append, so text never grows past maxBytes. This stops input whose
        // size is not known beforehand, such as a pipe or a device; exactly maxBytes is still
        // accepted.
        if (text.size() + static_cast<std::size_t>(got) > maxBytes)
        {
            ::close(fd);
            throw QzToolError(tooLarge);
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

std::string describeSize(std::size_t bytes)
{
    constexpr std::size_t cMiB = std::size_t(1) << 20;
    // Only whole multiples are shown in MiB, so the limit is never rounded: 1572864 stays "1572864
    // bytes".
    if (bytes >= cMiB && bytes % cMiB == 0)
        return std::to_string(bytes / cMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace QzBoundedFile
