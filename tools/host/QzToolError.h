// The one error of the command-line tools: a failure to report to the user
// as one line, without a trailing full stop. Each tool's run catches it at
// the top and prints it after the tool's name.
#pragma once

#include <stdexcept>
#include <string>

struct QzToolError : std::runtime_error
{
    explicit QzToolError(const std::string& message) : std::runtime_error(message) {}
};
