/*
 * Finds the normalised value for a shown number or text by letting a search routine set the live
 * parameter and read back its display, with the old value saved before and restored afterwards.
 */
#include "QzFitNormaliser.h"

#include "QzParameterValue.h"
#include "QzToolError.h"

namespace
{

template <typename Find> float findWith(QzPluginHost& host, VstInt32 index, const Find& find)
{
    const float before = host.getParameter(index);
    const QzTextAtValue textAt = [&](float n)
    {
        // Each probe really changes the hosted plug-in, so nothing else may use that instance
        // during the search.
        host.setParameter(index, n);
        return host.getParameterDisplay(index);
    };
    float normalised = 0.0f;
    std::string error;
    const bool found = find(textAt, normalised, error);
    // Restored before the result is checked, so that a search without a match leaves the parameter
    // as it was too.
    host.setParameter(index, before);
    if (!found)
        throw QzToolError(host.getParameterName(index) + ": " + error);
    return normalised;
}

} // namespace

float qzNormalisedForReal(QzPluginHost& host, VstInt32 index, double real)
{
    const std::string label = host.getParameterLabel(index);
    return findWith(host, index,
                    [&](const QzTextAtValue& textAt, float& normalised, std::string& error)
                    { return findNormalisedForReal(textAt, real, label, normalised, error); });
}

float qzNormalisedForText(QzPluginHost& host, VstInt32 index, const std::string& text)
{
    return findWith(host, index,
                    [&](const QzTextAtValue& textAt, float& normalised, std::string& error)
                    { return findNormalisedForText(textAt, text, normalised, error); });
}
