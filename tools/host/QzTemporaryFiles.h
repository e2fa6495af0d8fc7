// The temporary files a run has made and not yet renamed or removed, and the
// handlers of the signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE): on one, every listed file is removed and the signal ends the
// program as it would have without a handler, so the shell sees the usual
// status and the user's earlier files stay as they were.
//
// The list is a fixed table of path copies made when a file is added, before
// anything is written to it, so the handler only reads prepared strings and
// calls unlink, both safe in a signal handler. Any thread may add and drop
// files; the handlers are installed on the first add.
#pragma once

#include <string>

namespace QzTemporaryFiles
{

// The most temporary files a run has at once.
constexpr int cMaxFiles = 64;

// Lists path; false (nothing listed) when the table is full.
bool add(const std::string& path);
// Takes path off the list, after it was renamed or removed.
void drop(const std::string& path);

// Blocks the handled signals on the calling thread while it lives, so that
// making a file and listing it happen as one step.
class QzSignalBlock
{
public:
    QzSignalBlock();
    ~QzSignalBlock();
    QzSignalBlock(const QzSignalBlock&) = delete;
    QzSignalBlock& operator=(const QzSignalBlock&) = delete;

private:
    unsigned char saved[128]; // the thread's previous mask (a sigset_t)
};

} // namespace QzTemporaryFiles
