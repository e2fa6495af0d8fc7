#include "QzToolkitModule.h"

HMODULE qzToolkitModule()
{
    // The module that holds this very function, found by its address: no
    // caller has to hand the toolkit a handle. The reference count stays as
    // it is, since the module cannot go while its own code runs.
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&qzToolkitModule), &module))
        return module;
    return GetModuleHandleW(nullptr);
}
