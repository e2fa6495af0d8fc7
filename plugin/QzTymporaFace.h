// What the plug-in's core needs of the face that wraps it for a host: a way
// out for the notes it plays and for the delay it reports. The VST 2 face
// (QzTympora) and the LV2 face (QzLv2Plugin) each implement it.
#pragma once

#include <cstdint>

struct QzNoteEvent;

class QzTymporaFace
{
public:
    // Audio thread (and the thread of the face's suspend, for the note-offs
    // of QzTymporaCore::releaseAllNotes): count notes of the engine at
    // sample deltaFrames of the face's current block, in order. The face
    // passes them on to its host; nothing of them may be lost, and every
    // note-on it passes gets its note-off.
    virtual void queueNoteEvents(const QzNoteEvent* noteEvents, std::int32_t count,
                                 std::int32_t deltaFrames) = 0;
    // Thread of the parameter or sample-rate change that moved it: the
    // plug-in's delay is now delay samples. tellHost is false for the change
    // that comes with a new sample rate (the host asks for the delay anew
    // then).
    virtual void delayChanged(std::int32_t delay, bool tellHost) = 0;

protected:
    ~QzTymporaFace() = default;
};
