// The extended plug-in interface: events, identity queries, categories and
// the host callbacks of interface level 2.
#pragma once

#include "AudioEffect.h"

class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                         float opt) override;

    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
    virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*text*/)
    {
        return false;
    }
    // The program store as the settings chunk reads and writes it, for any
    // program without selecting it: the value setProgram(program) followed by
    // getParameter(index) would give, and the value setParameter would store
    // there. The defaults select the program for the call and the current
    // one again, as a plug-in without a store of its own needs.
    virtual float getStoredParameter(VstInt32 program, VstInt32 index);
    virtual void setStoredParameter(VstInt32 program, VstInt32 index, float value);
    virtual void getStoredProgramName(VstInt32 program, char* name);
    virtual void setStoredProgramName(VstInt32 program, char* name);
    virtual VstInt32 getPlugCategory() { return kPlugCategUnknown; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstInt32 canDo(char* /*text*/) { return 0; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 getVstVersion() { return kVstVersion; }

    void canMono(bool state) { setFlag(effFlagsCanMono, state); }

    // Host callbacks. A missing host answers "connected" for the pins.
    bool isInputConnected(VstInt32 input);
    bool isOutputConnected(VstInt32 output);
    bool wantEvents(VstInt32 filter = 1);
    bool sendVstEventsToHost(VstEvents* events);
    bool ioChanged();
    bool beginEdit(VstInt32 index);
    bool endEdit(VstInt32 index);
    // Lets the host do its idle work, as while an editor tracks the mouse.
    void masterIdle();
};
