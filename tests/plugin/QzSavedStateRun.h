// The notes a plug-in gives on one generated drum signal, as text: the
// saved-state tests compare them with the notes recorded when the saved
// states were written, so a state saved by an older build must keep giving
// the same notes, velocities and positions.
#pragma once

#include "FakeHost.h"
#include "QzDrumSignal.h"
#include "QzTympora.h"

#include <cstdio>
#include <string>
#include <vector>

// Four seconds at 44100 Hz of hits in five bands of frequency at four
// loudnesses, with a controller 7 change on channel 10 after two seconds (a
// learned assignment acts on it).
inline std::vector<float> qzSavedStateSignal()
{
    std::vector<QzToneHit> hits;
    const double frequencies[] = {60.0, 220.0, 1200.0, 4500.0, 9000.0};
    const float amplitudes[] = {0.9f, 0.3f, 0.6f, 0.12f};
    for (int k = 0; k < 40; ++k)
        hits.push_back(
            {0.05 + 0.097 * k, amplitudes[k % 4], frequencies[(k * 3) % 5], 0.02 + 0.01 * (k % 3)});
    return qzToneHits(44100.0f, hits, 4.0);
}

// Runs the signal through the plug-in in blocks of 256 samples and lists its
// MIDI events, one a line: "sample status note velocity".
inline std::string qzSavedStateNotes(QzTympora& plugin, FakeHost& host)
{
    const std::vector<float> signal = qzSavedStateSignal();
    const int blockSize = 256;
    plugin.setSampleRate(44100.0f);
    plugin.setBlockSize(blockSize);
    plugin.resume();
    host.sentBlocks.clear();
    std::string text;
    std::vector<float> left(blockSize), right(blockSize), outLeft(blockSize), outRight(blockSize);
    const long total = static_cast<long>(signal.size());
    for (long start = 0; start < total; start += blockSize)
    {
        if (start == 2 * 44100 / blockSize * blockSize)
        {
            VstMidiEvent controller{};
            controller.type = kVstMidiType;
            controller.byteSize = 24;
            controller.midiData[0] = static_cast<char>(0xb9);
            controller.midiData[1] = 7;
            controller.midiData[2] = 30;
            VstEventBlock<1> block{};
            block.numEvents = 1;
            block.events[0] = reinterpret_cast<VstEvent*>(&controller);
            plugin.processEvents(block.asVstEvents());
        }
        const int n = static_cast<int>(total - start < blockSize ? total - start : blockSize);
        for (int j = 0; j < n; ++j)
            left[j] = right[j] = signal[static_cast<size_t>(start + j)];
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        host.sentBlocks.clear();
        plugin.processReplacing(inputs, outputs, n);
        for (const auto& block : host.sentBlocks)
            for (const VstMidiEvent& e : block)
            {
                char line[64];
                std::snprintf(line, sizeof(line), "%ld %d %d %d\n", start + e.deltaFrames,
                              static_cast<unsigned char>(e.midiData[0]), e.midiData[1],
                              e.midiData[2]);
                text += line;
            }
    }
    plugin.suspend();
    return text;
}
