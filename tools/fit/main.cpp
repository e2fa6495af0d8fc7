/*
 * Hands the parsed command line to runFitter, whose result becomes the exit status. A command line
 * that cannot be parsed ends with 2 and a message on stderr, while version and help go to stdout
 * and end with 0, version first when both are asked for.
 */
#include "QzFitOptions.h"
#include "QzFitter.h"
#include "QzMessageText.h"
#include "QzToolLocations.h"
#include "QzToolVersion.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // The plug-in and the drum bank beside this program, installed or in
    // the build tree.
    const QzToolLocations defaults = findToolLocations(runningProgramFolder());
    QzFitOptions options;
    std::string error;
    if (!parseFitOptions(argc, argv, defaults, options, error))
    {
        std::fprintf(stderr, "qztympora-fit: %s\n", qzPrintable(error).c_str());
        return 2;
    }
    if (options.version)
    {
        std::fputs(toolVersionText("qztympora-fit").c_str(), stdout);
        return 0;
    }
    if (options.help)
    {
        std::fputs(fitUsage(defaults).c_str(), stdout);
        return 0;
    }
    return runFitter(options, stdout, stderr);
}
