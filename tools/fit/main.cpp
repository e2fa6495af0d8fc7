#include "QzFitOptions.h"
#include "QzFitter.h"
#include "QzMessageText.h"
#include "QzToolLocations.h"
#include "QzToolVersion.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // The plug-in beside this program, installed or in the build tree.
    const std::string pluginPath = findToolLocations(runningProgramFolder()).pluginPath;
    QzFitOptions options;
    std::string error;
    if (!parseFitOptions(argc, argv, pluginPath, options, error))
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
        std::fputs(fitUsage(pluginPath).c_str(), stdout);
        return 0;
    }
    return runFitter(options, stdout, stderr);
}
