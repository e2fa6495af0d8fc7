#include "QzPluginModule.h"

#include <cstring>
#include <dlfcn.h>

QzPluginModule::~QzPluginModule()
{
    close();
}

bool QzPluginModule::open(const std::string& path, std::string& error)
{
    close();
    // dlopen searches the library path for a name without a slash.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown reason";
        return false;
    }
    return true;
}

void* QzPluginModule::findSymbol(const char* name) const
{
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

QzPluginEntry QzPluginModule::findEntry(const char* name) const
{
    void* const symbol = findSymbol(name);
    QzPluginEntry entry = nullptr;
    static_assert(sizeof(entry) == sizeof(symbol), "function and object pointers differ");
    std::memcpy(&entry, &symbol, sizeof(entry));
    return entry;
}

bool QzPluginModule::close()
{
    if (handle == nullptr)
        return true;
    const bool closed = dlclose(handle) == 0;
    handle = nullptr;
    return closed;
}
