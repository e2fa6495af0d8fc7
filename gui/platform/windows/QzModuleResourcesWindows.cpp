// Images of a Windows module are RCDATA resources of the module the toolkit
// is linked into: the plug-in's DLL, or the program for tests and tools.
#include "QzBitmapResources.h"
#include "QzToolkitModule.h"

#include <windows.h>

bool qzFindModuleResource(int id, const uint8_t** data, size_t* size)
{
    HMODULE module = qzToolkitModule();
    HRSRC resource =
        FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    if (resource == nullptr)
        return false;
    HGLOBAL loaded = LoadResource(module, resource);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr)
        return false;
    *data = static_cast<const uint8_t*>(bytes);
    *size = SizeofResource(module, resource);
    return true;
}
