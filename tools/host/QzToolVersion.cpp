/*
 * Joins the tool's name and the compiled-in version into one line.
 */
#include "QzToolVersion.h"

std::string toolVersionText(const char* tool)
{
    return std::string(tool) + " " + QZ_VERSION_TEXT + "\n";
}
