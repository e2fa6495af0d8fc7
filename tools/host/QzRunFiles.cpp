#include "QzRunFiles.h"

#include "QzToolError.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int cMaxLinks = 40;

std::string folderOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What a path names, to compare with what another names.
struct Identity
{
    bool known = false;  // false: nothing to compare (standard input, a device)
    bool exists = false; // then device and inode, else the resolved path
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved;

    bool operator==(const Identity& other) const
    {
        if (!known || !other.known || exists != other.exists)
            return false;
        return exists ? device == other.device && inode == other.inode : resolved == other.resolved;
    }
};

// The path a chain of links ends at, which need not exist.
std::string followLinks(const std::string& path)
{
    std::string target = path;
    for (int links = 0; links < cMaxLinks; ++links)
    {
        struct stat status;
        if (lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return target;
        std::string text(static_cast<std::size_t>(status.st_size) + 256, '\0');
        const ssize_t length = readlink(target.c_str(), &text[0], text.size());
        if (length < 0 || static_cast<std::size_t>(length) >= text.size())
            return target;
        text.resize(static_cast<std::size_t>(length));
        target = !text.empty() && text.front() == '/' ? text : folderOf(target) + text;
    }
    return target;
}

Identity identify(const std::string& path)
{
    Identity identity;
    if (path.empty() || path == "-")
        return identity;
    struct stat status;
    if (stat(path.c_str(), &status) == 0)
    {
        if (S_ISCHR(status.st_mode))
            return identity;
        identity.known = true;
        identity.exists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
        return identity;
    }
    // Not there yet: where it would be made, its folder's links and dots
    // resolved.
    const std::string target = followLinks(path);
    const std::string folder = folderOf(target);
    std::string name = target.substr(folder.size());
    char resolved[PATH_MAX];
    identity.known = true;
    if (realpath(folder.empty() ? "." : folder.c_str(), resolved) != nullptr)
        identity.resolved = std::string(resolved) + "/" + name;
    else
        identity.resolved = target;
    return identity;
}

} // namespace

void QzRunFiles::addInput(const std::string& path, const std::string& role)
{
    if (!path.empty())
        entries.push_back({path, role, false, std::string()});
}

void QzRunFiles::addOutput(const std::string& path, const std::string& role,
                           const std::string& inPlaceOf)
{
    if (!path.empty())
        entries.push_back({path, role, true, inPlaceOf});
}

void QzRunFiles::check() const
{
    std::vector<Identity> identities;
    identities.reserve(entries.size());
    for (const Entry& entry : entries)
        identities.push_back(identify(entry.path));
    for (std::size_t a = 0; a < entries.size(); ++a)
    {
        if (!entries[a].output)
            continue;
        // Inputs first: losing one loses the user's data.
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t b = 0; b < entries.size(); ++b)
            {
                const bool input = !entries[b].output;
                if (b == a || (pass == 0) != input || (!input && b > a) ||
                    (input && entries[b].role == entries[a].inPlaceOf) ||
                    !(identities[a] == identities[b]))
                    continue;
                const Entry& other = entries[b];
                throw QzToolError(entries[a].role + " '" + entries[a].path +
                                  "' is the same file as " + other.role + " '" + other.path + "'" +
                                  (input ? ", which it would overwrite" : "") +
                                  ": nothing written");
            }
    }
}

bool QzRunFiles::check(std::string& error) const
{
    try
    {
        check();
        return true;
    }
    catch (const QzToolError& failure)
    {
        error = failure.what();
        return false;
    }
}
