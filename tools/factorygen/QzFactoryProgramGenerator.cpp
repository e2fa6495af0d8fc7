// Build-time tool: writes the plug-in's factory program table from the shipped
// drum bank, in the program dump's source-header form (QzProgramDump).
//
//   qz_factorygen BANK.fxb OUTPUT.h
//
// The bank is loaded through the settings object into a program store, as the
// plug-in loads it, so the parameter IDs map the same way. Each stored value is
// applied to a trigger engine and its real value (snapped and clamped as the
// plug-in keeps it) is written with the digits of a 32-bit float. The plug-in
// normalises those values at construction and so holds exactly the values that
// restoring the bank gives. Trailing programs named "Default" with every value
// at its default are left out. A bank that cannot be read, offers no program
// or more than the plug-in has room for fails the build.
#include "AudioEffectX.h"
#include "QzParameterIndex.h"
#include "QzProgramDump.h"
#include "QzSettingsChunk.h"
#include "QzTriggerEngine.h"
#include "QzVstFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int cNumOfPrograms = 16;
constexpr int cNameSize = 24;
// Program 0 of the plug-in stays "Default".
constexpr int cMaxFactoryPrograms = cNumOfPrograms - 1;
constexpr VstInt32 cUniqueId = vstFourCC('Q', 'Z', 'Y', 'M');
const char* const cDefaultProgramName = "Default";

// The plug-in's program store as the settings object reaches it: 16 named
// programs of 461 normalised values, starting at the defaults.
class QzBankPrograms : public AudioEffectX
{
public:
    explicit QzBankPrograms(const QzTriggerEngine& engine)
        : AudioEffectX(nullptr, cNumOfPrograms, par_NumOfParams)
    {
        for (int p = 0; p < cNumOfPrograms; ++p)
        {
            std::snprintf(names[p], cNameSize, "%s", cDefaultProgramName);
            for (int i = 0; i < par_NumOfParams; ++i)
                values[p][i] = engine.normalize(i, engine.getParameterInfo(i).defaultValue);
        }
    }

    void setParameter(VstInt32 index, float value) override
    {
        setStoredParameter(curProgram, index, value);
    }
    float getParameter(VstInt32 index) override { return getStoredParameter(curProgram, index); }
    void setProgram(VstInt32 program) override
    {
        if (isValid(program, 0))
            curProgram = program;
    }
    float getStoredParameter(VstInt32 program, VstInt32 index) override
    {
        return isValid(program, index) ? values[program][index] : 0.0f;
    }
    void setStoredParameter(VstInt32 program, VstInt32 index, float value) override
    {
        if (isValid(program, index))
            values[program][index] = value;
    }
    void getStoredProgramName(VstInt32 program, char* name) override
    {
        std::snprintf(name, cNameSize, "%s", isValid(program, 0) ? names[program] : "");
    }
    void setStoredProgramName(VstInt32 program, char* name) override
    {
        if (isValid(program, 0))
            std::snprintf(names[program], cNameSize, "%s", name);
    }
    void setProgramName(char* name) override { setStoredProgramName(curProgram, name); }
    void getProgramName(char* name) override { getStoredProgramName(curProgram, name); }

    char names[cNumOfPrograms][cNameSize];
    float values[cNumOfPrograms][par_NumOfParams];

private:
    static bool isValid(VstInt32 program, VstInt32 index)
    {
        return program >= 0 && program < cNumOfPrograms && index >= 0 && index < par_NumOfParams;
    }
};

// The bank's first programs as the factory table holds them.
class QzBankTable : public QzProgramDump
{
public:
    QzBankTable(const QzBankPrograms& programs, const QzTriggerEngine& engine,
                const std::vector<double>& values, int count)
        : programs(programs), engine(engine), values(values), count(count)
    {
    }

protected:
    int programCount() const override { return count; }
    int parameterCount() const override { return par_NumOfParams; }
    const char* programName(int program) const override { return programs.names[program]; }
    void parameterName(int index, char* text) const override
    {
        // Cut as the plug-in hands names to a host.
        const char* name = engine.getParameterInfo(index).name;
        const std::size_t length = std::min<std::size_t>(std::strlen(name), cNameSize - 1);
        std::memcpy(text, name, length);
        text[length] = 0;
    }
    double value(int program, int index) const override
    {
        return values[static_cast<std::size_t>(program) * par_NumOfParams + index];
    }

private:
    const QzBankPrograms& programs;
    const QzTriggerEngine& engine;
    const std::vector<double>& values;
    int count;
};

int fail(const std::string& message)
{
    std::fprintf(stderr, "qz_factorygen: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail("usage: qz_factorygen BANK.fxb OUTPUT.h");
    const std::string bankPath = argv[1];
    const std::string outputPath = argv[2];

    std::ifstream in(bankPath, std::ios::binary);
    if (!in)
        return fail("cannot open " + bankPath);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    QzVstFile::Bank bank;
    std::string error;
    if (!QzVstFile::parseBank(bytes.data(), bytes.size(), cUniqueId, bank, error))
        return fail(bankPath + ": " + error);

    const auto engineStore = std::make_unique<QzTriggerEngine>();
    QzTriggerEngine& engine = *engineStore;
    const auto programStore = std::make_unique<QzBankPrograms>(engine);
    QzBankPrograms& programs = *programStore;
    QzSettingsChunk settings(par_NumOfParams, cNumOfPrograms, cUniqueId, &programs, 0);
    if (!settings.restore(bank.chunk.data(), static_cast<std::int32_t>(bank.chunk.size()), false))
        return fail(bankPath + ": the plug-in refuses its settings chunk");

    // Real values as the plug-in's engine holds them for each stored value.
    std::vector<double> values(static_cast<std::size_t>(cNumOfPrograms) * par_NumOfParams);
    int count = 0;
    for (int p = 0; p < cNumOfPrograms; ++p)
    {
        bool untouched = std::strcmp(programs.names[p], cDefaultProgramName) == 0;
        for (int i = 0; i < par_NumOfParams; ++i)
        {
            engine.setParameter(i, programs.values[p][i]);
            const float real = engine.getValue(i);
            values[static_cast<std::size_t>(p) * par_NumOfParams + i] = real;
            if (engine.normalize(i, real) !=
                engine.normalize(i, engine.getParameterInfo(i).defaultValue))
                untouched = false;
        }
        if (!untouched)
            count = p + 1;
    }
    if (count == 0)
        return fail(bankPath + ": no program but untouched \"Default\" ones");
    if (count > cMaxFactoryPrograms)
        return fail(bankPath + ": " + std::to_string(count) +
                    " programs; the plug-in has room for " + std::to_string(cMaxFactoryPrograms) +
                    " beside its \"Default\"");

    QzBankTable dump(programs, engine, values, count);
    dump.significantDigits = 9;

    // Written beside the target and renamed over it, so that a failed run
    // never leaves half a table for the next build to compile.
    const std::string temporary = outputPath + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr)
        return fail("cannot create " + temporary);
    const std::string::size_type slash = bankPath.find_last_of('/');
    std::fprintf(file, "// Generated by qz_factorygen from %s; do not edit.\n",
                 bankPath.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    const bool written = dump.write(file);
    if (std::fclose(file) != 0 || !written)
    {
        std::remove(temporary.c_str());
        return fail("cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), outputPath.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return fail("cannot replace " + outputPath);
    }
    return 0;
}
