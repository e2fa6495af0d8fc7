#include "QzTemporaryFiles.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace
{

constexpr int cSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Each slot holds a listed path while in use. Only add and drop change the
// slots (under a mutex, never taken by the handler); the handler reads the
// paths of the slots in use. Fixed storage: nothing is allocated or freed
// while a handler may read it.
struct Slot
{
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
Slot slots[QzTemporaryFiles::cMaxFiles];
std::mutex slotsMutex;
std::once_flag installed;

extern "C" void removeAndEnd(int signal)
{
    for (Slot& slot : slots)
        if (slot.used.load())
            unlink(slot.path);
    // As the signal would have ended the program without a handler.
    struct sigaction standard;
    std::memset(&standard, 0, sizeof(standard));
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void installHandlers()
{
    for (int signal : cSignals)
    {
        struct sigaction previous;
        if (sigaction(signal, nullptr, &previous) != 0)
            continue;
        // A signal the caller chose to ignore (nohup's SIGHUP, a SIGPIPE
        // that is to fail the write instead) stays ignored.
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction handler;
        std::memset(&handler, 0, sizeof(handler));
        handler.sa_handler = removeAndEnd;
        sigemptyset(&handler.sa_mask);
        for (int other : cSignals)
            sigaddset(&handler.sa_mask, other);
        sigaction(signal, &handler, nullptr);
    }
}

} // namespace

namespace QzTemporaryFiles
{

bool add(const std::string& path)
{
    std::call_once(installed, installHandlers);
    if (path.size() >= PATH_MAX)
        return false;
    std::lock_guard<std::mutex> lock(slotsMutex);
    for (Slot& slot : slots)
        if (!slot.used.load())
        {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.used.store(true);
            return true;
        }
    return false;
}

void drop(const std::string& path)
{
    std::lock_guard<std::mutex> lock(slotsMutex);
    for (Slot& slot : slots)
        if (slot.used.load() && path == slot.path)
        {
            slot.used.store(false);
            return;
        }
}

QzSignalBlock::QzSignalBlock()
{
    static_assert(sizeof(sigset_t) <= sizeof(saved), "room for the signal mask");
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : cSignals)
        sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, reinterpret_cast<sigset_t*>(saved));
}

QzSignalBlock::~QzSignalBlock()
{
    pthread_sigmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved), nullptr);
}

} // namespace QzTemporaryFiles
