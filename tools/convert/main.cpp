/*
 * Runs the command-line converter: it parses the options against the default locations and hands
 * them to one of three kinds of run, whose result becomes the exit code.
 */
#include "QzBatchConverter.h"
#include "QzConvertOptions.h"
#include "QzConverter.h"
#include "QzMessageText.h"
#include "QzSessionConverter.h"
#include "QzToolLocations.h"
#include "QzToolVersion.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // The plug-in and the drum bank beside this program, installed or in
    // the build tree.
    const QzToolLocations defaults = findToolLocations(runningProgramFolder());
    QzConvertOptions options;
    std::string error;
    // A command line that cannot be parsed ends with code 2, before any conversion starts.
    if (!parseConvertOptions(argc, argv, defaults, options, error))
    {
        std::fprintf(stderr, "qztympora-convert: %s\n", qzPrintable(error).c_str());
        return 2;
    }
    if (options.version)
    {
        std::fputs(toolVersionText("qztympora-convert").c_str(), stdout);
        return 0;
    }
    if (options.help)
    {
        std::fputs(convertUsage(defaults).c_str(), stdout);
        return 0;
    }
    // Batch inputs go first: when there are any, tracks are not considered here.
    if (!options.batchInputs.empty())
        return runBatch(options, stdout, stderr);
    return options.tracks.empty() ? runConverter(options, stdout, stderr)
                                  : runSession(options, stdout, stderr);
}
