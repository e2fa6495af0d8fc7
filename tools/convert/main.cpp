#include "QzConvertOptions.h"
#include "QzConverter.h"

#include <cstdio>
#include <string>

#ifndef QZ_DEFAULT_PLUGIN_PATH
#define QZ_DEFAULT_PLUGIN_PATH "QzTympora.so"
#endif

int main(int argc, char** argv)
{
    QzConvertOptions options;
    std::string error;
    if (!parseConvertOptions(argc, argv, QZ_DEFAULT_PLUGIN_PATH, options, error))
    {
        std::fprintf(stderr, "qztympora-convert: %s\n", error.c_str());
        return 2;
    }
    if (options.help)
    {
        std::fputs(convertUsage(QZ_DEFAULT_PLUGIN_PATH).c_str(), stdout);
        return 0;
    }
    return runConverter(options, stdout, stderr);
}
