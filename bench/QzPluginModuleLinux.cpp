/*
 * Loads the module with dlopen and looks up its entry point with dlsym, returning nullptr with a
 * message if either fails.
 */
#include "QzPluginModule.h"

#include <dlfcn.h>

QzPluginEntry qzLoadPluginEntry(const std::string& path, std::string& error)
{
    // dlopen searches the library path for a name without a slash.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW makes unresolved functions fail here, not in a later call.
    void* const module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        error = dlerror();
        return nullptr;
    }
    void* const entry = dlsym(module, "main");
    if (entry == nullptr)
    {
        error = path + ": no entry point main";
        return nullptr;
    }
    return reinterpret_cast<QzPluginEntry>(entry);
}
