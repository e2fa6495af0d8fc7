// The one error of the command-line tools: a failure to report to the user
// as one line, without a trailing full stop. Each tool's run catches it at
// the top and prints it after the tool's name.
#pragma once

#include "QzMessageText.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

struct QzToolError : std::runtime_error
{
    explicit QzToolError(const std::string& message) : std::runtime_error(message) {}
};

// Runs a tool's work and gives its exit status: 0 when the work returns, 1
// after one line "tool: reason" on err when it throws; the reason escaped,
// so that a file's name or contents cannot cut the line or reach the
// terminal as control bytes.
template <typename Work> int qzRunTool(const char* tool, std::FILE* err, Work&& work)
{
    try
    {
        work();
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        std::fprintf(err, "%s: out of memory\n", tool);
    }
    catch (const std::exception& failure)
    {
        std::fprintf(err, "%s: %s\n", tool, qzPrintable(failure.what()).c_str());
    }
    return 1;
}
