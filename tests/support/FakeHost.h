// A host callback for driving the plug-in in tests: answers like a VST 2.4
// host and records what the plug-in asked for.
#pragma once

#include "VstTypes.h"

#include <utility>
#include <vector>

struct FakeHost
{
    VstIntPtr version = 2400;
    bool input0 = true, input1 = true, output0 = true, output1 = true;
    int ioChangedCalls = 0;
    int wantEventsCalls = 0;
    int idleCalls = 0;
    // Edit gestures as the host saw them: +index for a start, -(index + 1)
    // for an end.
    std::vector<int> editGestures;
    // Automated changes (audioMasterAutomate) in order: index and value.
    std::vector<std::pair<int, float>> automated;
    // For each automated change, how many edit gestures had begun or ended
    // before it: 1 for a change inside the first gesture.
    std::vector<size_t> gesturesBeforeAutomated;
    std::vector<std::vector<VstMidiEvent>> sentBlocks;

    std::vector<VstMidiEvent> allEvents() const
    {
        std::vector<VstMidiEvent> all;
        for (const auto& block : sentBlocks)
            all.insert(all.end(), block.begin(), block.end());
        return all;
    }

    static FakeHost*& current()
    {
        static FakeHost* host = nullptr;
        return host;
    }

    static VstIntPtr VSTCALLBACK callback(AEffect*, VstInt32 opcode, VstInt32 index,
                                          VstIntPtr value, void* ptr, float opt)
    {
        FakeHost* host = current();
        if (host == nullptr)
            return 0;
        switch (opcode)
        {
        case audioMasterVersion:
            return host->version;
        case audioMasterPinConnected: // 0 means connected
            if (value == 0)
                return index == 0 ? !host->input0 : !host->input1;
            return index == 0 ? !host->output0 : !host->output1;
        case audioMasterIOChanged:
            ++host->ioChangedCalls;
            return 1;
        case audioMasterWantMidi:
            ++host->wantEventsCalls;
            return 1;
        case audioMasterProcessEvents:
        {
            const VstEvents* events = static_cast<const VstEvents*>(ptr);
            std::vector<VstMidiEvent> block;
            for (VstInt32 i = 0; i < events->numEvents; ++i)
                block.push_back(*reinterpret_cast<const VstMidiEvent*>(events->events[i]));
            host->sentBlocks.push_back(block);
            return 1;
        }
        case audioMasterAutomate:
            host->automated.emplace_back(index, opt);
            host->gesturesBeforeAutomated.push_back(host->editGestures.size());
            return 1;
        case audioMasterBeginEdit:
            host->editGestures.push_back(index);
            return 1;
        case audioMasterEndEdit:
            host->editGestures.push_back(-(index + 1));
            return 1;
        case audioMasterIdle:
            ++host->idleCalls;
            return 1;
        default:
            return 0;
        }
    }
};

// Installs a host for the lifetime of a test.
struct ScopedHost
{
    explicit ScopedHost(FakeHost& host) { FakeHost::current() = &host; }
    ~ScopedHost() { FakeHost::current() = nullptr; }
};
