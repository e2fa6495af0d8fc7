/*
 * Finds the tools' companion files from the place of the running program. The caller passes the
 * folder from runningProgramFolder to findToolLocations, which tries each layout through joinPath
 * and a check on disk. The layouts are constants, so nothing is kept between calls.
 */
#include "QzToolLocations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#ifndef QZ_INSTALLED_PLUGIN_FOLDER
#error "QZ_INSTALLED_PLUGIN_FOLDER (plug-in folder relative to the program folder) is not set"
#endif
#ifndef QZ_INSTALLED_PRESET_FOLDER
#error "QZ_INSTALLED_PRESET_FOLDER (preset folder relative to the program folder) is not set"
#endif

namespace
{

const char* const cPluginFile = "QzTympora.so";
const char* const cDrumBankFile = "QzTympora-drums.fxb";

struct QzLayout
{
    const char* pluginFolder;
    const char* presetFolder;
};

// Installed first: an installed program never lives in a build tree's tools/.
const QzLayout cLayouts[] = {
    {QZ_INSTALLED_PLUGIN_FOLDER, QZ_INSTALLED_PRESET_FOLDER},
    {"../plugin", "../presets"},
};

// stat follows links, so a link to a regular file counts and a folder of that name does not.
bool isRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// folder is a pointer to a member of QzLayout, so one search serves both the plug-in and the
// presets.
std::string findFile(const std::string& programFolder, const char* QzLayout::*folder,
                     const char* name)
{
    for (const QzLayout& layout : cLayouts)
    {
        const std::string path = joinPath(joinPath(programFolder, layout.*folder), name);
        if (isRegularFile(path))
            return path;
    }
    // Found nowhere: the installed path is returned all the same, giving the caller a path to name
    // when opening it fails.
    return joinPath(joinPath(programFolder, cLayouts[0].*folder), name);
}

} // namespace

std::string joinPath(const std::string& folder, const std::string& relative)
{
    std::string base = folder;
    std::string rest = relative;
    while (rest == ".." || rest.compare(0, 3, "../") == 0)
    {
        const std::string::size_type slash = base.find_last_of('/');
        // "/x" -> "/", "/" stays "/"; a relative base without a slash is used up.
        base = slash == std::string::npos ? "" : slash == 0 ? "/" : base.substr(0, slash);
        // Drops the "../" just applied; a bare ".." leaves nothing and ends the loop.
        rest = rest.size() > 3 ? rest.substr(3) : "";
    }
    if (rest.empty())
        return base;
    // Returned without a slash in front, which would turn a relative path into an absolute one.
    if (base.empty())
        return rest;
    return base.back() == '/' ? base + rest : base + "/" + rest;
}

std::string runningProgramFolder()
{
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return "";
        // readlink cuts a long path without saying so, so a full buffer may hold only part of it.
        // Only a shorter result is taken; otherwise the buffer doubles, up to 65536 bytes.
        if (static_cast<std::size_t>(length) < buffer.size())
        {
            const std::string path(buffer.data(), static_cast<std::size_t>(length));
            const std::string::size_type slash = path.find_last_of('/');
            if (path.empty() || path[0] != '/' || slash == std::string::npos)
                return "";
            return slash == 0 ? "/" : path.substr(0, slash);
        }
        if (buffer.size() >= 65536)
            return "";
        buffer.resize(buffer.size() * 2);
    }
}

QzToolLocations findToolLocations(const std::string& programFolder)
{
    QzToolLocations locations;
    // Without this, joinPath would give "plugin/QzTympora.so" for the build layout, a path looked
    // up in the current directory.
    if (programFolder.empty())
        return locations;
    locations.pluginPath = findFile(programFolder, &QzLayout::pluginFolder, cPluginFile);
    locations.drumBankPath = findFile(programFolder, &QzLayout::presetFolder, cDrumBankFile);
    return locations;
}
