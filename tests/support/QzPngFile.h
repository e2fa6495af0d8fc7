// PNG files of pixel surfaces, for tests and tools that show or compare what
// the toolkit renders.
#pragma once

#include "QzPixelSurface.h"

#include <string>

bool qzWritePng(const std::string& path, const QzPixelSurface& surface);
bool qzReadPng(const std::string& path, QzPixelSurface& surface);
