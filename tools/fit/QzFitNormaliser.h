// The normalised value of a hosted plug-in's parameter at which it shows a
// value, found from the plug-in's own texts (the parameter is left as it
// was); QzToolError, with the parameter's name, when no value shows it.
#pragma once

#include "QzPluginHost.h"

#include <string>

// A number as the parameter shows it, in its unit.
float qzNormalisedForReal(QzPluginHost& host, VstInt32 index, double real);
// A text among the parameter's texts ("1" of "Off", "1", "2", ...).
float qzNormalisedForText(QzPluginHost& host, VstInt32 index, const std::string& text);
