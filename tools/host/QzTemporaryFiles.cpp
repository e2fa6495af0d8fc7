#include "QzTemporaryFiles.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int cSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Each slot holds a heap copy of a listed path, or null. Only add and drop
// change the slots (under a mutex, never taken by the handler); the handler
// reads them. A dropped copy is kept, never freed, as a handler on another
// thread may be reading it still.
std::atomic<char*> slots[QzTemporaryFiles::cMaxFiles];
std::mutex slotsMutex;
std::vector<char*> droppedCopies;
std::once_flag installed;

extern "C" void removeAndEnd(int signal)
{
    for (std::atomic<char*>& slot : slots)
    {
        const char* path = slot.load();
        if (path != nullptr)
            unlink(path);
    }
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
    char* copy = strdup(path.c_str());
    if (copy == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(slotsMutex);
    for (std::atomic<char*>& slot : slots)
        if (slot.load() == nullptr)
        {
            slot.store(copy);
            return true;
        }
    std::free(copy);
    return false;
}

void drop(const std::string& path)
{
    std::lock_guard<std::mutex> lock(slotsMutex);
    for (std::atomic<char*>& slot : slots)
    {
        char* listed = slot.load();
        if (listed != nullptr && path == listed)
        {
            slot.store(nullptr);
            droppedCopies.push_back(listed);
            return;
        }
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
