// A stand-in for the plug-in as the settings object sees it: 461 parameters
// kept as clamped normalised floats in 16 named programs. The current
// program is edited in place, as in the real plug-in. Counts every call that
// changes stored state, so tests can prove that a refused chunk touched
// nothing.
#pragma once

#include "AudioEffectX.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class QzFakePlugin : public AudioEffectX
{
public:
    static constexpr int cParameterCount = 461;
    static constexpr int cProgramCount = 16;
    static constexpr int cNameSize = 24;
    static constexpr VstInt32 cVersion = 10000105;
    static constexpr VstInt32 cMagic = vstFourCC('Q', 'Z', 'Y', 'M');

    QzFakePlugin() : AudioEffectX(nullptr, cProgramCount, cParameterCount)
    {
        for (int p = 0; p < cProgramCount; ++p)
        {
            std::snprintf(names[p], cNameSize, "Default");
            for (int i = 0; i < cParameterCount; ++i)
                values[p][i] = 0.0f;
        }
    }

    // Gives every program its own name and every value its own number, so a
    // value landing in the wrong slot or program shows.
    void fillDistinct(float offset)
    {
        for (int p = 0; p < cProgramCount; ++p)
        {
            std::snprintf(names[p], cNameSize, "Prog %02d+%.2f", p, offset);
            for (int i = 0; i < cParameterCount; ++i)
                values[p][i] = distinctValue(p, i, offset);
        }
    }

    static float distinctValue(int program, int index, float offset)
    {
        const float v =
            offset + 0.001f * static_cast<float>(index) + 0.03f * static_cast<float>(program);
        return v - static_cast<float>(static_cast<int>(v));
    }

    void setParameter(VstInt32 index, float value) override
    {
        ++changes;
        if (index < 0 || index >= cParameterCount)
            return;
        if (!(value >= 0.0f))
            value = 0.0f;
        else if (value > 1.0f)
            value = 1.0f;
        values[curProgram][index] = value;
    }

    float getParameter(VstInt32 index) override
    {
        if (index < 0 || index >= cParameterCount)
            return 0.0f;
        return values[curProgram][index];
    }

    void setProgram(VstInt32 program) override
    {
        if (program >= 0 && program < cProgramCount)
            curProgram = program;
    }

    void setProgramName(char* name) override
    {
        ++changes;
        std::strncpy(names[curProgram], name, cNameSize - 1);
        names[curProgram][cNameSize - 1] = 0;
    }

    void getProgramName(char* name) override { std::strcpy(name, names[curProgram]); }

    VstInt32 getVendorVersion() override { return cVersion; }

    bool programsDeclaredChunks() const { return (cEffect.flags & effFlagsProgramChunks) != 0; }

    std::string name(int program) const { return names[program]; }

    // The stored state, comparable after the fact.
    struct Snapshot
    {
        std::vector<std::string> names;
        std::vector<std::vector<float>> values;
        std::string name(int program) const { return names[program]; }
    };

    Snapshot snapshot() const
    {
        Snapshot s;
        for (int p = 0; p < cProgramCount; ++p)
        {
            s.names.push_back(names[p]);
            s.values.emplace_back(values[p], values[p] + cParameterCount);
        }
        return s;
    }

    char names[cProgramCount][cNameSize];
    float values[cProgramCount][cParameterCount];
    int changes = 0;
};
