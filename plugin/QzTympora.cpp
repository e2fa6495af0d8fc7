#include "QzTympora.h"

#include "QzVersion.h"

#include <cstring>

namespace
{

// Copies at most size - 1 characters and fills the rest of the field with
// zeros, so the result is always terminated.
void copyText(char* destination, const char* source, std::size_t size)
{
    std::size_t length = std::strlen(source);
    // A 30-character name in a field of 24 keeps 23 characters and a zero. The size must be at
    // least 1, or size - 1 wraps to a huge value.
    if (length > size - 1)
        length = size - 1;
    std::memset(destination, 0, size);
    std::memcpy(destination, source, length);
}

} // namespace

QzTympora::QzTympora(audioMasterCallback audioMaster, QzEditorFactory createEditor)
    : AudioEffectX(audioMaster, cNumOfPrograms, par_NumOfParams), core(*this)
{
    setNumInputs(2);
    setNumOutputs(2);
    canMono(true);
    setUniqueID(cUniqueId);
    canProcessReplacing(true);
    // The core's settings chunk carries the programs.
    programsAreChunks(true);

    eventBlock.numEvents = 0;
    eventBlock.reserved = 0;
    std::memset(midiEvents, 0, sizeof(midiEvents));
    for (int i = 0; i < cMaxNumOfEvents; ++i)
        eventBlock.events[i] = reinterpret_cast<VstEvent*>(&midiEvents[i]);

    if (createEditor != nullptr)
    {
        QzEditorLink* editorLink = createEditor(this);
        core.setEditorLink(editorLink);
        if (editorLink != nullptr)
            setEditor(editorLink->getHostEditor());
    }

    setProgram(0);
}

QzTympora::~QzTympora()
{
    // The editor's displays read the engine and its cells the plug-in's
    // texts, so it goes before either (the base would delete it last).
    if (core.getEditorLink() != nullptr)
    {
        delete editor;
        setEditor(nullptr);
        core.setEditorLink(nullptr);
    }
    suspend();
}

void QzTympora::setSampleRate(float rate)
{
    if (core.setSampleRate(rate))
        sampleRate = rate;
}

void QzTympora::delayChanged(std::int32_t delay, bool tellHost)
{
    setInitialDelay(delay);
    if (tellHost)
        ioChanged();
}

void QzTympora::setParameter(VstInt32 index, float value)
{
    core.setParameter(index, value);
}

float QzTympora::getParameter(VstInt32 index)
{
    return core.getParameter(index);
}

void QzTympora::getParameterName(VstInt32 index, char* text)
{
    core.getParameterName(index, text);
}

void QzTympora::getParameterLabel(VstInt32 index, char* text)
{
    core.getParameterLabel(index, text);
}

void QzTympora::getParameterDisplay(VstInt32 index, char* text)
{
    core.getParameterDisplay(index, text);
}

void QzTympora::getParameterDisplayAt(VstInt32 index, float normalised, char* text) const
{
    core.getParameterDisplayAt(index, normalised, text);
}

void QzTympora::setProgram(VstInt32 program)
{
    core.setProgram(program);
}

float QzTympora::getStoredParameter(VstInt32 program, VstInt32 index)
{
    return core.getStoredParameter(program, index);
}

void QzTympora::setStoredParameter(VstInt32 program, VstInt32 index, float value)
{
    core.setStoredParameter(program, index, value);
}

void QzTympora::getStoredProgramName(VstInt32 program, char* name)
{
    core.getStoredProgramName(program, name);
}

void QzTympora::setStoredProgramName(VstInt32 program, char* name)
{
    core.setStoredProgramName(program, name);
}

void QzTympora::setProgramName(char* name)
{
    core.setProgramName(name);
}

void QzTympora::getProgramName(char* name)
{
    core.getProgramName(name);
}

bool QzTympora::getProgramNameIndexed(VstInt32 /*category*/, VstInt32 index, char* text)
{
    if (index < 0 || index >= cNumOfPrograms)
        return false;
    core.getStoredProgramName(index, text);
    return true;
}

VstInt32 QzTympora::processEvents(VstEvents* events)
{
    core.processEvents(events);
    return 1;
}

bool QzTympora::getEffectName(char* name)
{
    copyText(name, QzTymporaCore::effectName(), kVstMaxEffectNameLen);
    return true;
}

bool QzTympora::getVendorString(char* text)
{
    copyText(text, QzTymporaCore::vendorName(), kVstMaxVendorStrLen);
    return true;
}

bool QzTympora::getProductString(char* text)
{
    QzTymporaCore::getProductText(text, kVstMaxProductStrLen);
    return true;
}

VstInt32 QzTympora::getVendorVersion()
{
    return QzTymporaCore::getVendorVersion();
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
    // In VST, 0 means "don't know" and -1 a firm no, so other questions stay open.
    return 0;
}

void QzTympora::dumpProgramsInDebugBuild()
{
    if (isDebugBuild())
        core.dumpPrograms();
}
