/*
 * Bridges the host's C function pointers to a C++ object. The constructor fills the AEffect record
 * with the entry functions and a pointer back to the object; each entry recovers the object from
 * that pointer and calls the matching virtual method. General requests go through dispatcher,
 * which checks arguments and selects the operation by opcode, while audio and parameter calls have
 * entries of their own. Calls the other way, to the host, pass through callHost.
 */
#include "AudioEffect.h"

#include <cstring>

namespace
{

// The constructor stores the pointer as an AudioEffect*, so casting back to exactly that type is
// valid for derived plug-ins as well. A null result makes the entries return without calling
// anything.
AudioEffect* effectOf(AEffect* e)
{
    return e != nullptr ? static_cast<AudioEffect*>(e->object) : nullptr;
}

// The trampolines below are the only way the host enters the plug-in. Each
// one stops any exception at the boundary: the host gets a neutral answer.

VstIntPtr VSTCALLBACK dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                    void* ptr, float opt)
{
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr)
        return 0;
    try
    {
        // On effClose this call deletes the object, and the record e lies inside it, so neither
        // may be touched after it returns.
        return effect->dispatcher(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        return 0;
    }
}

void VSTCALLBACK processEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr)
        return;
    try
    {
        effect->process(inputs, outputs, frames);
    }
    catch (...)
    {
    }
}

void VSTCALLBACK processReplacingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr)
        return;
    try
    {
        // After an exception the output buffers keep whatever was written before the throw.
        effect->processReplacing(inputs, outputs, frames);
    }
    catch (...)
    {
    }
}

void VSTCALLBACK setParameterEntry(AEffect* e, VstInt32 index, float value)
{
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr)
        return;
    try
    {
        effect->setParameter(index, value);
    }
    catch (...)
    {
    }
}

float VSTCALLBACK getParameterEntry(AEffect* e, VstInt32 index)
{
    AudioEffect* effect = effectOf(e);
    if (effect == nullptr)
        return 0.0f;
    try
    {
        return effect->getParameter(index);
    }
    catch (...)
    {
        return 0.0f;
    }
}

} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    // Must precede the assignments, as it wipes the whole record, flags included. Fields not set
    // below stay zero until a setter changes them.
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    // Ties the record to this address, one reason the class can't be copied: a copied record would
    // still lead to the first object.
    cEffect.object = this;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
}

AudioEffect::~AudioEffect()
{
    // The editor passed to setEditor is owned here, so it must come from new and not be deleted
    // elsewhere.
    delete editor;
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    // The flag follows the pointer, so passing null also withdraws the announcement of an editor.
    setFlag(effFlagsHasEditor, editor != nullptr);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt)
{
    return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // The value is stored before the host is told, so a host that reads the parameter back during
    // the callback gets the new one. It travels in opt, since the value argument of callHost is an
    // integer.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt)
{
    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose:
        // close() has to run before the deletion, while the derived object is still whole. After
        // delete this no member may be used, hence the constant result.
        close();
        delete this;
        return 1;
    case effSetProgram:
        // Programs count from 0, so with 16 programs 0 to 15 are accepted and others are ignored.
        // Testing before the cast also keeps a wide value from being cut down into range.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr != nullptr)
            setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        if (ptr != nullptr)
            getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        if (ptr != nullptr)
            getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr != nullptr)
            getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr != nullptr)
            getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        // Zero suspends; any other value resumes.
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effEditGetRect:
        if (editor != nullptr && ptr != nullptr)
            return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
        return 0;
    case effEditOpen:
        if (editor != nullptr)
            return editor->open(ptr) ? 1 : 0;
        return 0;
    case effEditClose:
        if (editor != nullptr)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor != nullptr)
            editor->idle();
        return 0;
    case effIdentify:
        return vstFourCC('N', 'v', 'E', 'f');
    case effGetChunk:
        if (ptr == nullptr)
            return 0;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        // The size arrives pointer-wide but setChunk takes 32 bits. Without the upper limit,
        // 0x100000010 on a 64-bit host would shrink to 16 in the cast.
        if (ptr == nullptr || value < 0 || value > 0x7fffffff)
            return 0;
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    // A derived dispatcher handles its own opcodes first and passes the rest here, so an opcode
    // unknown to both answers 0.
    default:
        return 0;
    }
}
