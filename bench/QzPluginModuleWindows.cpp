/*
 * Does the same job through the Windows loader, reporting a failed load by its numeric error code.
 */
#include "QzPluginModule.h"

#include <windows.h>

QzPluginEntry qzLoadPluginEntry(const std::string& path, std::string& error)
{
    // The A variant takes the path's bytes in the ANSI code page.
    const HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
    {
        error = path + ": Windows error " + std::to_string(GetLastError());
        return nullptr;
    }
    const FARPROC entry = GetProcAddress(module, "main");
    if (entry == nullptr)
    {
        error = path + ": no entry point main";
        return nullptr;
    }
    return reinterpret_cast<QzPluginEntry>(reinterpret_cast<void*>(entry));
}
