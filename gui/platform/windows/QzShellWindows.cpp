// Link opening on Windows: the shell's "open" verb, which hands the target
// to the user's default handler (browser, mail program).
#include "QzShell.h"

#include <windows.h>

#include <shellapi.h>

bool qzOpenLink(const char* target)
{
    if (target == nullptr || *target == 0)
        return false;
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}
