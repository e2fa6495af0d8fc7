/*
 * Answers the host opcodes of the extended interface by calling virtual methods, and passes the
 * rest on to AudioEffect::dispatcher. In the other direction, small wrappers turn requests to the
 * host into callHost calls and reduce the answers to bool. The stored-program defaults reach
 * another program by selecting it briefly around an ordinary virtual call.
 */
#include "AudioEffectX.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms,
                           VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    // Opcodes that work through ptr answer 0 when it is null, without calling the virtual method,
    // so overrides of those methods get a non-null pointer from here.
    switch (opcode)
    {
    case effProcessEvents:
        return ptr != nullptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    // The category travels in value and the program index in index, so the two swap places in the
    // call.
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
    case effEditKeyDown:
    case effEditKeyUp:
    {
        if (editor == nullptr)
            return 0;
        // Out-of-range codes from a host name no key rather than another.
        const unsigned char virt =
            value >= 0 && value < 256 ? static_cast<unsigned char>(value) : 0;
        // The modifier bits arrive as a float: 5.0 gives 5, shift and command together. The range
        // is tested first because converting a float that does not fit is undefined; NaN fails the
        // test and gives 0.
        const unsigned char modifier =
            opt >= 0.0f && opt < 256.0f ? static_cast<unsigned char>(opt) : 0;
        VstKeyCode key{index, virt, modifier};
        return (opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key)) ? 1 : 0;
    }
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
    // The value argument picks the side: 1 asks about an output pin, 0 about an input pin.
    return callHost(audioMasterPinConnected, output, 1) == 0;
}

bool AudioEffectX::wantEvents(VstInt32 filter)
{
    // Only an answer of exactly 1 counts as yes here, while ioChanged and the edit calls accept
    // any nonzero answer.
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

namespace
{

// Runs `action` with `program` selected, then selects the current one again.
template <typename Action> auto withProgram(AudioEffectX& effect, VstInt32 program, Action action)
{
    // With program 2 current and 5 asked for, the calls are setProgram(5), action, setProgram(2).
    // If the program is already current, setProgram is not called at all, which spares its side
    // effects in an override.
    const VstInt32 current = effect.getProgram();
    if (program == current)
        return action();
    effect.setProgram(program);
    // The destructor reselects after action's result has been computed, and also when action
    // throws. It lets one return statement serve actions with a value and void ones.
    struct Reselect
    {
        AudioEffectX& effect;
        VstInt32 program;
        ~Reselect() { effect.setProgram(program); }
    } reselect{effect, current};
    return action();
}

} // namespace

float AudioEffectX::getStoredParameter(VstInt32 program, VstInt32 index)
{
    // getParameter takes no program, so it has to run while the wanted one is selected.
    return withProgram(*this, program, [&] { return getParameter(index); });
}

void AudioEffectX::setStoredParameter(VstInt32 program, VstInt32 index, float value)
{
    withProgram(*this, program, [&] { setParameter(index, value); });
}

void AudioEffectX::getStoredProgramName(VstInt32 program, char* name)
{
    withProgram(*this, program, [&] { getProgramName(name); });
}

void AudioEffectX::setStoredProgramName(VstInt32 program, char* name)
{
    withProgram(*this, program, [&] { setProgramName(name); });
}
