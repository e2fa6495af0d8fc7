// The analysis core: 24 bands, each detecting hits in its filtered band of the
// input, the note queue, the audio output, and the parameter table with the
// current real value of every parameter.
#pragma once

#include "QzParameter.h"
#include "QzParameterIndex.h"

#include <cstdint>
#include <vector>

class QzTriggerEngine
{
public:
    QzTriggerEngine();
    virtual ~QzTriggerEngine() = default;

    // Any thread, never concurrently with processing.
    void setSampleRate(float fs);

    // Converts the normalised value with the parameter's mapping and applies
    // it; afterwards `changed` holds exactly the index given, or nothing for
    // an index outside the table. Any thread; acts on the next sample.
    void setParameter(std::int32_t index, float normalised, std::vector<std::int32_t>& changed);
    void applyValue(std::int32_t index, float real, std::vector<std::int32_t>& changed);
    // Real value to 0..1 with the parameter's mapping; 0 outside the table.
    float normalize(std::int32_t index, float real) const;

    // Current real value; 0 outside the table.
    float getValue(std::int32_t index) const;
    // Descriptor; a default descriptor outside the table.
    const QzParameter& getParameterInfo(std::int32_t index) const;

    // Delay of notes and audio in samples: the velocity scan window.
    std::uint32_t getScanLength() const { return scanLength; }
    float getSampleRate() const { return sampleRate; }

    static bool isValidIndex(std::int32_t index) { return index >= 0 && index < par_NumOfParams; }

private:
    void buildParameterTable();

    float sampleRate = 0.0f;
    float values[par_NumOfParams];
    QzParameter parameters[par_NumOfParams];
    std::uint32_t scanLength = 0;
};
