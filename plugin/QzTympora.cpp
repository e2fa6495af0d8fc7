#include "QzTympora.h"

#include "QzFactoryPrograms.h"
#include "QzProgramDump.h"
#include "QzSettingsChunk.h"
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

// Copies into a host buffer of unknown size: at most 23 characters and the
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

QzTympora::QzTympora(audioMasterCallback audioMaster, QzEditorFactory createEditor)
    : AudioEffectX(audioMaster, cNumOfPrograms, par_NumOfParams)
{
    setNumInputs(2);
    setNumOutputs(2);
    canMono(true);
    setUniqueID(cUniqueId);
    canProcessReplacing(true);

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

    settings =
        std::make_unique<QzSettingsChunk>(par_NumOfParams, cNumOfPrograms, cUniqueId, this, 0);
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

    eventBlock.numEvents = 0;
    eventBlock.reserved = 0;
    std::memset(midiEvents, 0, sizeof(midiEvents));
    for (int i = 0; i < cMaxNumOfEvents; ++i)
        eventBlock.events[i] = reinterpret_cast<VstEvent*>(&midiEvents[i]);

    if (createEditor != nullptr)
    {
        editorLink = createEditor(this);
        if (editorLink != nullptr)
            setEditor(editorLink->getHostEditor());
    }

    setProgram(0);
}

QzTympora::~QzTympora()
{
    // The editor's displays read the engine and its cells the plug-in's
    // texts, so it goes before either (the base would delete it last).
    if (editorLink != nullptr)
    {
        delete editor;
        setEditor(nullptr);
        editorLink = nullptr;
    }
    settings.reset();
    suspend();
}

void QzTympora::setSampleRate(float rate)
{
    // A rate the engine refuses (not a number, outside its range, or one it
    // has no memory for) leaves everything at the old rate.
    if (!engine.setSampleRate(rate))
        return;
    sampleRate = rate;
    reportDelay(false);
    if (editorLink != nullptr)
        editorLink->refreshDisplays();
}

void QzTympora::reportDelay(bool tellHost)
{
    const VstInt32 delay = static_cast<VstInt32>(engine.getLatency());
    if (reportedDelay.exchange(delay, std::memory_order_relaxed) == delay)
        return;
    setInitialDelay(delay);
    if (tellHost)
        ioChanged();
}

void QzTympora::setParameter(VstInt32 index, float value)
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

float QzTympora::getParameter(VstInt32 index)
{
    return engine.normalize(index, engine.getValue(index));
}

void QzTympora::getParameterName(VstInt32 index, char* text)
{
    copyShortText(text,
                  QzTriggerEngine::isValidIndex(index) ? engine.getParameterInfo(index).name : "");
}

void QzTympora::getParameterLabel(VstInt32 index, char* text)
{
    copyShortText(text,
                  QzTriggerEngine::isValidIndex(index) ? engine.getParameterInfo(index).unit : "");
}

void QzTympora::getParameterDisplay(VstInt32 index, char* text)
{
    *text = 0;
    if (!QzTriggerEngine::isValidIndex(index))
        return;
    formatParameterValue(index, engine.getValue(index), text);
}

void QzTympora::getParameterDisplayAt(VstInt32 index, float normalised, char* text) const
{
    *text = 0;
    if (!QzTriggerEngine::isValidIndex(index))
        return;
    formatParameterValue(index, engine.realValueOf(index, normalised), text);
}

void QzTympora::formatParameterValue(VstInt32 index, float v, char* text) const
{
    char buffer[QzParameterTable::cValueTextSize];
    cParameterTable.formatValue(index, v, buffer);
    copyShortText(text, buffer);
}

void QzTympora::setProgram(VstInt32 program)
{
    if (!isValidProgram(program))
        return;
    curProgram = program;
    for (int i = 0; i < par_NumOfParams; ++i)
        setParameter(i, programValues[program][i].load(std::memory_order_relaxed));
}

float QzTympora::getStoredParameter(VstInt32 program, VstInt32 index)
{
    if (!isValidProgram(program) || !QzTriggerEngine::isValidIndex(index))
        return 0.0f;
    return renormalizeStored(program, index,
                             programValues[program][index].load(std::memory_order_relaxed));
}

float QzTympora::renormalizeStored(VstInt32 program, VstInt32 index, float value)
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

void QzTympora::setStoredParameter(VstInt32 program, VstInt32 index, float value)
{
    if (!isValidProgram(program) || !QzTriggerEngine::isValidIndex(index))
        return;
    // Stored as setParameter would store it; the engine hears of it when
    // the program is selected.
    programValues[program][index].store(renormalizeStored(program, index, value),
                                        std::memory_order_relaxed);
}

void QzTympora::getStoredProgramName(VstInt32 program, char* name)
{
    copyShortText(name, isValidProgram(program) ? programNames[program] : "");
}

void QzTympora::setStoredProgramName(VstInt32 program, char* name)
{
    if (isValidProgram(program))
        copyText(programNames[program], name, cProgramNameSize);
}

void QzTympora::setProgramName(char* name)
{
    copyText(programNames[curProgram], name, cProgramNameSize);
}

void QzTympora::getProgramName(char* name)
{
    copyShortText(name, programNames[curProgram]);
}

bool QzTympora::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text)
{
    if (index < 0 || index >= cNumOfPrograms)
        return false;
    copyShortText(text, programNames[index]);
    return true;
}

VstInt32 QzTympora::getChunk(void** data, bool isPreset)
{
    return settings->save(data, isPreset);
}

VstInt32 QzTympora::setChunk(void* data, VstInt32 byteSize, bool isPreset)
{
    return settings->restore(data, byteSize, isPreset) ? 1 : 0;
}

VstInt32 QzTympora::processEvents(VstEvents* events)
{
    settings->processMidiEvents(events);
    return 1;
}

bool QzTympora::getEffectName(char* name)
{
    copyText(name, cEffectName, kVstMaxEffectNameLen);
    return true;
}

bool QzTympora::getVendorString(char* text)
{
    copyText(text, cVendorName, kVstMaxVendorStrLen);
    return true;
}

bool QzTympora::getProductString(char* text)
{
    char version[32];
    gVersion.format(version);
    char product[128];
    std::snprintf(product, sizeof(product), "%s %s", cEffectName, version);
    copyText(text, product, kVstMaxProductStrLen);
    return true;
}

void QzTympora::getVersionText(char* text) const
{
    gVersion.format(text);
    if (isDebugBuild())
        std::strcat(text, " (debug)");
}

VstInt32 QzTympora::getVendorVersion()
{
    return gVersion.toNumber();
}

VstInt32 QzTympora::canDo(char* text)
{
    if (std::strcmp(text, "sendVstEvents") == 0 || std::strcmp(text, "sendVstMidiEvent") == 0)
        return 1;
    // The plug-in takes MIDI for its parameter assignments and asks for it
    // in resume. Hosts that size a plug-in's MIDI input from this answer
    // (Ardour among them) must hear it before that request, or they meet a
    // MIDI input they have no buffer for.
    if (std::strcmp(text, "receiveVstEvents") == 0)
        return 1;
    return 0;
}

// The plug-in's programs as the dump writes them: names as stored, columns
// as the host sees the parameter names, values in real units.
class QzTympora::ProgramDump : public QzProgramDump
{
public:
    explicit ProgramDump(QzTympora& plugin) : plugin(plugin) {}

protected:
    int programCount() const override { return cNumOfPrograms; }
    int parameterCount() const override { return par_NumOfParams; }
    const char* programName(int program) const override { return plugin.programNames[program]; }
    void parameterName(int index, char* text) const override
    {
        plugin.getParameterName(index, text);
    }
    double value(int program, int index) const override
    {
        return plugin.engine.getParameterInfo(index).denormalize(
            plugin.programValues[program][index].load(std::memory_order_relaxed));
    }

private:
    QzTympora& plugin;
};

void QzTympora::dumpPrograms()
{
    std::FILE* file = std::fopen("QzVSTTymporaProgramDump.h", "wt");
    if (file == nullptr)
        return;
    ProgramDump(*this).write(file);
    std::fclose(file);
}

void QzTympora::dumpProgramsInDebugBuild()
{
    if (isDebugBuild())
        dumpPrograms();
}
