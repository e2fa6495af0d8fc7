// Times and levels as users write them on the tools' command lines: a number
// with its unit. A number without one is refused, so that "8" meant as 8 ms
// is never taken as 8 s; the reason names the units to write.
#pragma once

#include <string>

// "8ms", "-8ms", "+0.003s", "1.5s" -> seconds. False with a reason that
// names ms and s (and the text read) otherwise.
bool qzParseTime(const std::string& text, double& seconds, std::string& reason);

// "6dB", "-18dB" -> decibels. False with a reason that names dB otherwise.
bool qzParseLevel(const std::string& text, double& decibels, std::string& reason);
