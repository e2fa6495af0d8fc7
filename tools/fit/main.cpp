#include "QzFitOptions.h"
#include "QzFitter.h"
#include "QzToolVersion.h"

#include <cstdio>
#include <string>

#ifndef QZ_DEFAULT_PLUGIN_PATH
#define QZ_DEFAULT_PLUGIN_PATH "QzTympora.so"
#endif

int main(int argc, char** argv)
{
    QzFitOptions options;
    std::string error;
    if (!parseFitOptions(argc, argv, QZ_DEFAULT_PLUGIN_PATH, options, error))
    {
        std::fprintf(stderr, "qztympora-fit: %s\n", error.c_str());
        return 2;
    }
    if (options.version)
    {
        std::fputs(toolVersionText("qztympora-fit").c_str(), stdout);
        return 0;
    }
    if (options.help)
    {
        std::fputs(fitUsage(QZ_DEFAULT_PLUGIN_PATH).c_str(), stdout);
        return 0;
    }
    return runFitter(options, stdout, stderr);
}
