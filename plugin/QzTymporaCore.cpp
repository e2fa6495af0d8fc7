#include "QzTymporaCore.h"

#include "AudioEffectX.h"
#include "QzFactoryPrograms.h"
#include "QzProgramDump.h"
#include "QzSettingsChunk.h"
#include "QzTymporaFace.h"
#include "QzVersion.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{

const char* const cEffectName = "QzTympora";
const char* const cVendorName = "Qz Audio";
const char* const cDefaultProgramName = "Default";
const char* const cVersionText = "1.0b5";

// Copies at most size - 1 characters and fills the rest of the field with
// zeros, so the result is always terminated.
void copyText(char* destination, const char* source, std::size_t size)
{
    std::size_t length = std::strlen(source);
    if (length > size - 1)
        length = size - 1;
    std::memset(destination, 0, size);
    std::memcpy(destination, source, length);
}

// Copies into a buffer of unknown size: at most 23 characters and the
// terminator, never more than the text needs.
void copyShortText(char* destination, const char* source)
{
    std::size_t length = std::strlen(source);
    if (length > 23)
        length = 23;
    std::memcpy(destination, source, length);
    destination[length] = 0;
}

} // namespace

// The program store as the settings chunk reads and writes it: the settings
// layer reaches a plug-in through the VST 2 effect class, so the core lends
// it one that talks to no host and answers from the core.
class QzTymporaCore::ProgramStore : public AudioEffectX
{
public:
    explicit ProgramStore(QzTymporaCore& core)
        : AudioEffectX(nullptr, cNumOfPrograms, par_NumOfParams), core(core)
    {
    }

    void setParameter(VstInt32 index, float value) override { core.setParameter(index, value); }
    float getParameter(VstInt32 index) override { return core.getParameter(index); }
    void setProgram(VstInt32 program) override { core.setProgram(program); }
    VstInt32 getProgram() override { return core.getProgram(); }
    void setProgramName(char* name) override { core.setProgramName(name); }
    void getProgramName(char* name) override { core.getProgramName(name); }
    float getStoredParameter(VstInt32 program, VstInt32 index) override
    {
        return core.getStoredParameter(program, index);
    }
    void setStoredParameter(VstInt32 program, VstInt32 index, float value) override
    {
        core.setStoredParameter(program, index, value);
    }
    void getStoredProgramName(VstInt32 program, char* name) override
    {
        core.getStoredProgramName(program, name);
    }
    void setStoredProgramName(VstInt32 program, char* name) override
    {
        core.setStoredProgramName(program, name);
    }
    VstInt32 getVendorVersion() override { return QzTymporaCore::getVendorVersion(); }

private:
    QzTymporaCore& core;
};

QzTymporaCore::QzTymporaCore(QzTymporaFace& face) : face(face)
{
    gVersion.parse(cVersionText);

    engine.setSampleRate(sampleRate);

    for (int p = 0; p < cNumOfPrograms; ++p)
    {
        copyText(programNames[p], cDefaultProgramName, cProgramNameSize);
        for (int i = 0; i < par_NumOfParams; ++i)
        {
            const QzParameter& info = engine.getParameterInfo(i);
            programValues[p][i].store(info.normalize(info.defaultValue), std::memory_order_relaxed);
            storedIn[p][i] = std::numeric_limits<float>::quiet_NaN();
            storedOut[p][i] = 0.0f;
        }
    }
    // Program 0 keeps the defaults; the shipped drum bank's programs follow,
    // so that they appear in the host's program list. A bank or preset the
    // host restores replaces them like any other program.
    for (int f = 0; f < QzFactoryPrograms::count() && f + 1 < cNumOfPrograms; ++f)
    {
        copyText(programNames[f + 1], QzFactoryPrograms::name(f), cProgramNameSize);
        for (int i = 0; i < par_NumOfParams; ++i)
            programValues[f + 1][i].store(engine.normalize(i, QzFactoryPrograms::value(f, i)),
                                          std::memory_order_relaxed);
    }

    store = std::make_unique<ProgramStore>(*this);
    settings = std::make_unique<QzSettingsChunk>(par_NumOfParams, cNumOfPrograms, cUniqueId,
                                                 store.get(), 0);
    settings->setStealAssignments(false);
    settings->setUseChannel(true);
    settings->setAllowPitchBend(true);
    settings->setAllowNotes(true);
    // A chunk saved before the detector extensions existed turns them off,
    // as the build that saved it had them.
    for (std::int32_t i = cFirstExtensionIndex;
         i < cFirstExtensionIndex + cNumOfExtensionKinds * cNumOfBands; ++i)
        settings->setValueWhenMissing(i,
                                      engine.normalize(i, engine.getParameterInfo(i).defaultValue));
}

// The settings go before the store they read.
QzTymporaCore::~QzTymporaCore()
{
    settings.reset();
}

bool QzTymporaCore::setSampleRate(float rate)
{
    // A rate the engine refuses (not a number, outside its range, or one it
    // has no memory for) leaves everything at the old rate.
    if (!engine.setSampleRate(rate))
        return false;
    sampleRate = rate;
    reportDelay(false);
    if (editorLink != nullptr)
        editorLink->refreshDisplays();
    return true;
}

void QzTymporaCore::reportDelay(bool tellHost)
{
    const std::int32_t delay = static_cast<std::int32_t>(engine.getLatency());
    if (reportedDelay.exchange(delay, std::memory_order_relaxed) == delay)
        return;
    face.delayChanged(delay, tellHost);
}

void QzTymporaCore::setParameter(std::int32_t index, float value)
{
    if (!engine.setParameter(index, value))
        return;
    const float normalised = engine.normalize(index, engine.getValue(index));
    programValues[curProgram.load(std::memory_order_relaxed)][index].store(
        normalised, std::memory_order_relaxed);
    if (QzTriggerEngine::affectsLatency(index))
        reportDelay(true);
    if (editorLink != nullptr)
        editorLink->setParameter(index, normalised);
}

float QzTymporaCore::getParameter(std::int32_t index) const
{
    return engine.normalize(index, engine.getValue(index));
}

void QzTymporaCore::getParameterName(std::int32_t index, char* text) const
{
    copyShortText(text,
                  QzTriggerEngine::isValidIndex(index) ? engine.getParameterInfo(index).name : "");
}

void QzTymporaCore::getParameterLabel(std::int32_t index, char* text) const
{
    copyShortText(text,
                  QzTriggerEngine::isValidIndex(index) ? engine.getParameterInfo(index).unit : "");
}

void QzTymporaCore::getParameterDisplay(std::int32_t index, char* text) const
{
    *text = 0;
    if (!QzTriggerEngine::isValidIndex(index))
        return;
    formatParameterValue(index, engine.getValue(index), text);
}

void QzTymporaCore::getParameterDisplayAt(std::int32_t index, float normalised, char* text) const
{
    *text = 0;
    if (!QzTriggerEngine::isValidIndex(index))
        return;
    formatParameterValue(index, engine.realValueOf(index, normalised), text);
}

void QzTymporaCore::formatParameterValue(std::int32_t index, float v, char* text) const
{
    char buffer[QzParameterTable::cValueTextSize];
    cParameterTable.formatValue(index, v, buffer);
    copyShortText(text, buffer);
}

void QzTymporaCore::setProgram(std::int32_t program)
{
    if (!isValidProgram(program))
        return;
    curProgram = program;
    for (int i = 0; i < par_NumOfParams; ++i)
        setParameter(i, programValues[program][i].load(std::memory_order_relaxed));
}

float QzTymporaCore::getStoredParameter(std::int32_t program, std::int32_t index)
{
    if (!isValidProgram(program) || !QzTriggerEngine::isValidIndex(index))
        return 0.0f;
    return renormalizeStored(program, index,
                             programValues[program][index].load(std::memory_order_relaxed));
}

float QzTymporaCore::renormalizeStored(std::int32_t program, std::int32_t index, float value)
{
    // Compared bit for bit: a NaN never matches and is converted anew.
    float& in = storedIn[program][index];
    float& out = storedOut[program][index];
    std::uint32_t inBits, valueBits;
    std::memcpy(&inBits, &in, sizeof(inBits));
    std::memcpy(&valueBits, &value, sizeof(valueBits));
    if (inBits != valueBits || value != value)
    {
        out = engine.renormalize(index, value);
        in = value;
    }
    return out;
}

void QzTymporaCore::setStoredParameter(std::int32_t program, std::int32_t index, float value)
{
    if (!isValidProgram(program) || !QzTriggerEngine::isValidIndex(index))
        return;
    // Stored as setParameter would store it; the engine hears of it when
    // the program is selected.
    programValues[program][index].store(renormalizeStored(program, index, value),
                                        std::memory_order_relaxed);
}

void QzTymporaCore::getStoredProgramName(std::int32_t program, char* name) const
{
    copyShortText(name, isValidProgram(program) ? programNames[program] : "");
}

void QzTymporaCore::setStoredProgramName(std::int32_t program, const char* name)
{
    if (isValidProgram(program))
        copyText(programNames[program], name, cProgramNameSize);
}

void QzTymporaCore::setProgramName(const char* name)
{
    copyText(programNames[getProgram()], name, cProgramNameSize);
}

void QzTymporaCore::getProgramName(char* name) const
{
    copyShortText(name, programNames[getProgram()]);
}

std::int32_t QzTymporaCore::getChunk(void** data, bool isPreset)
{
    return settings->save(data, isPreset);
}

bool QzTymporaCore::setChunk(void* data, std::int32_t byteSize, bool isPreset)
{
    return settings->restore(data, byteSize, isPreset);
}

void QzTymporaCore::processEvents(VstEvents* events)
{
    settings->processMidiEvents(events);
}

const char* QzTymporaCore::effectName()
{
    return cEffectName;
}

const char* QzTymporaCore::vendorName()
{
    return cVendorName;
}

void QzTymporaCore::getProductText(char* text, std::size_t size)
{
    char version[32];
    gVersion.format(version);
    char product[128];
    std::snprintf(product, sizeof(product), "%s %s", cEffectName, version);
    copyText(text, product, size);
}

std::int32_t QzTymporaCore::getVendorVersion()
{
    return gVersion.toNumber();
}

void QzTymporaCore::getVersionText(char* text)
{
    gVersion.format(text);
    if (isDebugBuild())
        std::strcat(text, " (debug)");
}

// The plug-in's programs as the dump writes them: names as stored, columns
// as the host sees the parameter names, values in real units.
class QzTymporaCore::ProgramDump : public QzProgramDump
{
public:
    explicit ProgramDump(QzTymporaCore& core) : core(core) {}

protected:
    int programCount() const override { return cNumOfPrograms; }
    int parameterCount() const override { return par_NumOfParams; }
    const char* programName(int program) const override { return core.programNames[program]; }
    void parameterName(int index, char* text) const override { core.getParameterName(index, text); }
    double value(int program, int index) const override
    {
        return core.engine.getParameterInfo(index).denormalize(
            core.programValues[program][index].load(std::memory_order_relaxed));
    }

private:
    QzTymporaCore& core;
};

void QzTymporaCore::dumpPrograms()
{
    std::FILE* file = std::fopen("QzVSTTymporaProgramDump.h", "wt");
    if (file == nullptr)
        return;
    ProgramDump(*this).write(file);
    std::fclose(file);
}
