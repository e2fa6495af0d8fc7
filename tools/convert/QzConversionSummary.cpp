/*
 * Prints a conversion's closing line. It adds up the notes per note number, works out the speed
 * and picks the stream, so that the line does not land inside an output that goes to standard
 * output.
 */
#include "QzConversionSummary.h"

#include "QzCountText.h"

#include <algorithm>
#include <sys/stat.h>

namespace
{

constexpr int cMidiNotes = 128;

std::string baseName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

void qzPrintConversionSummary(const QzConvertOptions& options, const QzNoteStream& notes,
                              double audioSeconds, double elapsedSeconds,
                              const std::string& tempoText, std::FILE* out, std::FILE* err)
{
    long total = 0;
    std::string perNote;
    for (int n = 0; n < cMidiNotes; ++n)
        if (notes.notesOf(n) > 0)
        {
            total += notes.notesOf(n);
            perNote += (perNote.empty() ? "" : ", ") + std::string("note ") + std::to_string(n) +
                       ": " + std::to_string(notes.notesOf(n));
        }
    // The floor of a microsecond avoids a division by zero; 60 s of audio in 0.5 s give 120x.
    const double speed = audioSeconds / std::max(elapsedSeconds, 1e-6);
    // An output written to standard output (-o /dev/stdout) keeps it to
    // itself: the summary goes to standard error then.
    std::FILE* summary = out;
    struct stat outStatus;
    // Two paths are the same file when device and inode agree, whatever their names. If out has no
    // descriptor, as with a memory stream, fstat fails and the line stays on out.
    if (fstat(fileno(out), &outStatus) == 0)
        for (const std::string* path : {&options.output, &options.csvPath, &options.audioOutPath})
        {
            struct stat status;
            if (!path->empty() && stat(path->c_str(), &status) == 0 &&
                status.st_dev == outStatus.st_dev && status.st_ino == outStatus.st_ino)
                summary = err;
        }
    std::fprintf(summary, "%s: %s in %.3f s of audio (%s) -> %s%s, %.0fx real time\n",
                 baseName(options.input).c_str(), qzCountText(total, "note").c_str(), audioSeconds,
                 perNote.empty() ? "no notes" : perNote.c_str(), options.output.c_str(),
                 tempoText.c_str(), speed);
    std::fflush(summary);
}
