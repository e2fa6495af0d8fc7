// Images of a Windows module are RCDATA resources, found through the handle
// that the library's load routine keeps (the program's own for programs).
#include "QzBitmapResources.h"
#include "QzModule.h"

#include <windows.h>

bool qzFindModuleResource(int id, const uint8_t** data, size_t* size)
{
    HMODULE module = gModuleInstance != nullptr ? static_cast<HMODULE>(gModuleInstance)
                                                : GetModuleHandleA(nullptr);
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
