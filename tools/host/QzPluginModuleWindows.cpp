#include "QzPluginModule.h"

#include <windows.h>

QzPluginModule::~QzPluginModule()
{
    close();
}

bool QzPluginModule::open(const std::string& path, std::string& error)
{
    close();
    const HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
    {
        error = path + ": Windows error " + std::to_string(GetLastError());
        return false;
    }
    handle = reinterpret_cast<void*>(module);
    return true;
}

void* QzPluginModule::findSymbol(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

QzPluginEntry QzPluginModule::findEntry(const char* name) const
{
    return reinterpret_cast<QzPluginEntry>(findSymbol(name));
}

bool QzPluginModule::close()
{
    if (handle == nullptr)
        return true;
    const bool closed = FreeLibrary(static_cast<HMODULE>(handle)) != 0;
    handle = nullptr;
    return closed;
}
