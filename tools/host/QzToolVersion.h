// What --version prints: the tool's name and the version of the package it
// comes in, which is the plug-in's.
#pragma once

#include <string>

// "qztympora-convert 1.0b5" with a newline.
std::string toolVersionText(const char* tool);
