#include "AudioEffectX.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms,
                           VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    switch (opcode)
    {
    case effProcessEvents:
        return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effGetProgramNameIndexed:
        if (ptr == nullptr)
            return 0;
        return getProgramNameIndexed(static_cast<VstInt32>(value), index, static_cast<char*>(ptr))
                   ? 1
                   : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effGetEffectName:
        return ptr != nullptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return ptr != nullptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return ptr != nullptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        return ptr != nullptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetVstVersion:
        return getVstVersion();
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

bool AudioEffectX::isInputConnected(VstInt32 input)
{
    // The host answers 0 for a connected pin, so that hosts that do not know
    // the query count every pin as connected.
    return callHost(audioMasterPinConnected, input, 0) == 0;
}

bool AudioEffectX::isOutputConnected(VstInt32 output)
{
    return callHost(audioMasterPinConnected, output, 1) == 0;
}

bool AudioEffectX::wantEvents(VstInt32 filter)
{
    return callHost(audioMasterWantMidi, 0, filter) == 1;
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    return callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::beginEdit(VstInt32 index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

void AudioEffectX::masterIdle()
{
    callHost(audioMasterIdle);
}

float AudioEffectX::getStoredParameter(VstInt32 program, VstInt32 index)
{
    const VstInt32 current = getProgram();
    if (program == current)
        return getParameter(index);
    setProgram(program);
    const float value = getParameter(index);
    setProgram(current);
    return value;
}

void AudioEffectX::setStoredParameter(VstInt32 program, VstInt32 index, float value)
{
    const VstInt32 current = getProgram();
    if (program != current)
        setProgram(program);
    setParameter(index, value);
    if (program != current)
        setProgram(current);
}

void AudioEffectX::getStoredProgramName(VstInt32 program, char* name)
{
    const VstInt32 current = getProgram();
    if (program != current)
        setProgram(program);
    getProgramName(name);
    if (program != current)
        setProgram(current);
}

void AudioEffectX::setStoredProgramName(VstInt32 program, char* name)
{
    const VstInt32 current = getProgram();
    if (program != current)
        setProgram(program);
    setProgramName(name);
    if (program != current)
        setProgram(current);
}
