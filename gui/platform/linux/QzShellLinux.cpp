// Link opening on Linux: the desktop's default handler through xdg-open,
// started as a process of its own with the target as its one argument.
#include "QzShell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <vector>

extern char** environ;

bool qzOpenLink(const char* target)
{
    // The xdg-open processes started here are collected once they have
    // ended, so that none lingers; the host's own children are not touched.
    static std::vector<pid_t> started;
    started.erase(std::remove_if(started.begin(), started.end(),
                                 [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                  started.end());
    // A target that xdg-open would read as one of its options is refused.
    if (target == nullptr || *target == 0 || *target == '-')
        return false;
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(target), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    started.push_back(pid);
    return true;
}
