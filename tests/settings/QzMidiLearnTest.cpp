/*
 * Feeds hand-built MIDI event blocks to a settings object and checks two results: the values that
 * reach the fake plug-in and the assignments the settings object stores. A test first assigns or
 * teaches a parameter. Then send() wraps three-byte messages as VST events, sendPointers() lays
 * their pointers out as a host would, and processMidiEvents() does the matching. value() reads the
 * outcome straight from program 0. Learning depends on call order, because a target is accepted
 * only while the learn switch is on. The environment and hook tests build their own plug-in and
 * settings, since they need control over construction or a subclass.
 */
#include "QzFakePlugin.h"
#include "QzSettingsChunk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int cN = QzFakePlugin::cParameterCount;
constexpr int cP = QzFakePlugin::cProgramCount;
// Start value that marks a parameter as not written. It cannot be mistaken for a plain controller
// result, since 0.25 * 127 = 31.75 is not a whole data byte, and it differs from 0, so a wrong
// write of 0 shows up too.
constexpr float cUntouched = 0.25f;

using S = QzSettingsChunk;

// Raw MIDI bytes. For the channel messages used here the high half of the status is the kind and
// the low half the zero-based channel, so 0xB5 is a controller on channel 5.
struct Message
{
    unsigned char status, data1, data2;
};

// The settings object with the options the plug-in sets after construction.
class MidiLearn : public testing::Test
{
protected:
    MidiLearn()
    {
        // The options are set explicitly because stealing and channel use otherwise start from
        // environment variables, which would make the results depend on the machine running the
        // tests.
        settings.setStealAssignments(false);
        settings.setUseChannel(true);
        settings.setAllowPitchBend(true);
        settings.setAllowNotes(true);
        for (int i = 0; i < cN; ++i)
            plugin.values[0][i] = cUntouched;
    }

    // Sends all messages in one block, with the position in the list as the delta frame. The event
    // storage is local, so it has to live until sendPointers() returns, which it does.
    void send(const std::vector<Message>& messages)
    {
        // Sized in full before the loop. The loop stores addresses of elements, and growing the
        // vector later would move the events and leave those pointers dangling.
        std::vector<VstMidiEvent> midi(messages.size());
        std::vector<VstEvent*> pointers;
        for (std::size_t e = 0; e < messages.size(); ++e)
        {
            midi[e].type = kVstMidiType;
            midi[e].byteSize = sizeof(VstMidiEvent);
            midi[e].deltaFrames = static_cast<VstInt32>(e);
            midi[e].midiData[0] = static_cast<char>(messages[e].status);
            midi[e].midiData[1] = static_cast<char>(messages[e].data1);
            midi[e].midiData[2] = static_cast<char>(messages[e].data2);
            pointers.push_back(reinterpret_cast<VstEvent*>(&midi[e]));
        }
        sendPointers(pointers);
    }

    void send(unsigned char status, unsigned char data1, unsigned char data2)
    {
        send({{status, data1, data2}});
    }

    // Hands the host's layout over: a VstEvents header followed by the pointers.
    void sendPointers(const std::vector<VstEvent*>& pointers)
    {
        // The block is sized for 16 pointers and the copy loop relies on that, so callers must
        // pass no more than 16. Null entries are allowed and are passed on as they are.
        VstEventBlock<16> block{};
        block.numEvents = static_cast<VstInt32>(pointers.size());
        for (std::size_t e = 0; e < pointers.size(); ++e)
            block.events[e] = pointers[e];
        settings.processMidiEvents(block.asVstEvents());
    }

    // Reads the stored array instead of calling getParameter(), and always looks at program 0. The
    // fake writes to its current program, so these tests depend on program 0 staying current.
    float value(int index) const { return plugin.values[0][index]; }

    // Must stay declared before the settings object, which receives its address. Members are built
    // in this order and destroyed in reverse, so the plug-in outlives the object pointing at it.
    QzFakePlugin plugin;
    QzSettingsChunk settings{cN, cP, QzFakePlugin::cMagic, &plugin, 0};
};

struct ChannelCase
{
    bool useChannel;
    unsigned char status;
    unsigned char controller;
    float expected;
};

class MidiChannels : public MidiLearn, public testing::WithParamInterface<ChannelCase>
{
};

TEST_P(MidiChannels, ControllerMatchesNumberAndChannelWhenUsed)
{
    const ChannelCase& c = GetParam();
    settings.setUseChannel(c.useChannel);
    settings.assign(10, S::cEventTypeController, 0, 7, 0, 0, 0, 0, 0, 0);
    send(c.status, c.controller, 127);
    EXPECT_EQ(value(10), c.expected);
}

// Status 0xB1 is channel 1 and 0xBF is channel 15. Channel 1 gets through only in the row where
// the channel is not used; a different controller number is refused even on the right channel.
INSTANTIATE_TEST_SUITE_P(Cases, MidiChannels,
                         testing::Values(ChannelCase{true, 0xB0, 7, 1.0f},
                                         ChannelCase{true, 0xB1, 7, cUntouched},
                                         ChannelCase{false, 0xB0, 7, 1.0f},
                                         ChannelCase{false, 0xB1, 7, 1.0f},
                                         ChannelCase{true, 0xB0, 8, cUntouched},
                                         ChannelCase{true, 0xBF, 7, cUntouched}));

// The comparison is exact, so the expected value is built by multiplying with 1/127. Dividing by
// 127 can round differently in the last bit for some values.
TEST_F(MidiLearn, ControllerValueIsScaledByOneOver127)
{
    settings.assign(10, S::cEventTypeController, 0, 7, 0, 0, 0, 0, 0, 0);
    for (int v : {0, 1, 64, 126})
    {
        send(0xB0, 7, static_cast<unsigned char>(v));
        EXPECT_EQ(value(10), static_cast<float>(v) * (1.0f / 127.0f)) << v;
    }
}

// Controller 123 is All Notes Off in the MIDI standard, so it must not move a parameter even when
// one is assigned to it by hand.
TEST_F(MidiLearn, Controller123NeverSetsOrTeachesAParameter)
{
    settings.assign(10, S::cEventTypeController, 0, 123, 0, 0, 0, 0, 0, 0);
    send(0xB0, 123, 127);
    EXPECT_EQ(value(10), cUntouched);

    // While learning, the message must not use up the target either: parameter 11 stays unassigned
    // and remains the target for the next usable message.
    settings.setLearning(true);
    settings.setLearnTarget(11, 0, 0, 0, 0, 0);
    send(0xB0, 123, 127);
    EXPECT_EQ(settings.getAssignment(11).eventType, S::cEventTypeNone);
    EXPECT_EQ(settings.getLearnTarget(), 11);
}

struct NoteRangeCase
{
    Message message;
    float expected;
};

class MidiNoteRange : public MidiLearn, public testing::WithParamInterface<NoteRangeCase>
{
};

// A note maps to its position in the range, (note - low) / (high - low). With 36..48, note 42
// gives 6 / 12 = 0.5. Velocity does not scale the result: note 48 at velocity 1 still gives 1.0.
TEST_P(MidiNoteRange, MapsTheNoteIntoTheRangeAndSkipsNoteOffs)
{
    settings.assign(20, S::cEventTypeNote, 0, 36, 48, 0, 0, 0, 0, 0);
    const Message& m = GetParam().message;
    send(m.status, m.data1, m.data2);
    EXPECT_EQ(value(20), GetParam().expected);
}

// Both ends of the range belong to it, while 35 and 49 fall just outside. A note-on with velocity
// 0 counts as a note-off, as MIDI defines it. The last two rows are another channel and a key
// pressure message.
INSTANTIATE_TEST_SUITE_P(Cases, MidiNoteRange,
                         testing::Values(NoteRangeCase{{0x90, 36, 100}, 0.0f},
                                         NoteRangeCase{{0x90, 42, 100}, 0.5f},
                                         NoteRangeCase{{0x90, 48, 1}, 1.0f},
                                         NoteRangeCase{{0x90, 49, 100}, cUntouched},
                                         NoteRangeCase{{0x90, 35, 100}, cUntouched},
                                         NoteRangeCase{{0x90, 42, 0}, cUntouched},
                                         NoteRangeCase{{0x80, 42, 64}, cUntouched},
                                         NoteRangeCase{{0x91, 42, 100}, cUntouched},
                                         NoteRangeCase{{0xA0, 42, 100}, cUntouched}));

// Four steps split the 128 controller values into equal bands of 32, and the levels are spread
// over 0..1 in thirds. Value 63 falls in band 1 and gives 1/3; 96 starts band 3 and gives 1.0. The
// cases sit on both edges of the bands.
TEST_F(MidiLearn, ControllerStepsQuantiseIntoStepCountLevels)
{
    settings.assign(30, S::cEventTypeController, 0, 1, 0, S::cBehaviourSteps, 4, 0, 0, 0);
    const struct
    {
        unsigned char controllerValue;
        float expected;
    } cases[] = {{0, 0.0f},         {31, 0.0f},        {32, 1.0f / 3.0f}, {63, 1.0f / 3.0f},
                 {64, 2.0f / 3.0f}, {95, 2.0f / 3.0f}, {96, 1.0f},        {127, 1.0f}};
    for (const auto& c : cases)
    {
        send(0xB0, 1, c.controllerValue);
        EXPECT_EQ(value(30), c.expected) << "controller value " << int(c.controllerValue);
    }
}

// A stepping note is a single trigger, so assign() replaces the given upper number 99 with the
// lower one, 60.
TEST_F(MidiLearn, NoteStepsAdvanceOneStepPerNoteOnAndWrap)
{
    settings.assign(40, S::cEventTypeNote, 0, 60, 99, S::cBehaviourSteps, 4, 0, 0, 0);
    EXPECT_EQ(settings.getAssignment(40).upperNumber, 60);
    // Stepping continues from the parameter's present value, so the test starts on a real level.
    // The fixture's 0.25 is not one of 0, 1/3, 2/3 and 1.
    plugin.values[0][40] = 0.0f;
    const float expected[] = {1.0f / 3.0f, 2.0f / 3.0f, 1.0f, 0.0f, 1.0f / 3.0f};
    for (float e : expected)
    {
        send(0x90, 60, 100);
        EXPECT_EQ(value(40), e);
    }
    // None of these may step: 61 would lie in the 60..99 that was passed in but not in the stored
    // 60..60, and the other two are the two forms of note-off.
    send({{0x90, 61, 100}, {0x90, 60, 0}, {0x80, 60, 0}});
    EXPECT_EQ(value(40), 1.0f / 3.0f);

    // A step range of 2 wraps after two steps of the four.
    settings.assign(41, S::cEventTypeNote, 0, 62, 0, S::cBehaviourSteps, 4, 2, 0, 0);
    plugin.values[0][41] = 0.0f;
    // The range limits how many levels are visited, not their spacing. With four steps the second
    // level is still 1/3, and the next note goes back to 0.
    for (float e : {1.0f / 3.0f, 0.0f, 1.0f / 3.0f})
    {
        send(0x90, 62, 100);
        EXPECT_EQ(value(41), e);
    }
}

// Velocity 1 is enough for the full value, so hold does not scale by velocity. Both forms of
// note-off are then sent, and the value must stay at 1.0.
TEST_F(MidiLearn, HoldNoteSetsFullOnNoteOnAndIgnoresNoteOffByDefault)
{
    settings.assign(45, S::cEventTypeNote, 0, 50, 50, S::cBehaviourHold, 0, 0, 0, 0);
    send(0x90, 50, 1);
    EXPECT_EQ(value(45), 1.0f);
    send({{0x80, 50, 0}, {0x90, 50, 0}});
    EXPECT_EQ(value(45), 1.0f);
}

// The second data byte is the coarse part, scaled by 1/127, and the first adds a fine part of
// 1/8192 per unit. Bytes 100 and 64 give about 0.0122 + 0.5039 = 0.5161. Bytes 127 and 127 would
// add up to about 1.0155, yet the value read back is 1.0.
TEST_F(MidiLearn, PitchBendMatchesNumberZeroWithFineResolution)
{
    settings.assign(50, S::cEventTypePitchBend, 0, 0, 0, 0, 0, 0, 0, 0);
    // Pitch bend has no controller number and is matched as number 0, so an assignment with number
    // 5 must stay silent throughout.
    settings.assign(51, S::cEventTypePitchBend, 0, 5, 0, 0, 0, 0, 0, 0);
    send(0xE0, 0, 64);
    EXPECT_EQ(value(50), 64.0f * (1.0f / 127.0f));
    EXPECT_NEAR(value(50), 0.504f, 0.0005f);
    send(0xE0, 127, 127);
    EXPECT_EQ(value(50), 1.0f);
    send(0xE0, 100, 64);
    EXPECT_EQ(value(50), 100.0f / 8192.0f + 64.0f * (1.0f / 127.0f));
    EXPECT_EQ(value(51), cUntouched);
}

struct AllowCase
{
    bool allowNotes;
    bool allowPitchBend;
    float expectedNote;
    float expectedBend;
};

class MidiAllow : public MidiLearn, public testing::WithParamInterface<AllowCase>
{
};

// All three kinds travel in one block, which also shows that a skipped message does not stop those
// after it. The controller has no switch here and must get through in all four cases.
TEST_P(MidiAllow, NotesAndPitchBendAreSkippedWhileNotAllowed)
{
    const AllowCase& c = GetParam();
    settings.setAllowNotes(c.allowNotes);
    settings.setAllowPitchBend(c.allowPitchBend);
    settings.assign(60, S::cEventTypeNote, 0, 36, 48, 0, 0, 0, 0, 0);
    settings.assign(61, S::cEventTypePitchBend, 0, 0, 0, 0, 0, 0, 0, 0);
    settings.assign(62, S::cEventTypeController, 0, 7, 0, 0, 0, 0, 0, 0);
    send({{0x90, 48, 100}, {0xE0, 127, 127}, {0xB0, 7, 127}});
    EXPECT_EQ(value(60), c.expectedNote);
    EXPECT_EQ(value(61), c.expectedBend);
    EXPECT_EQ(value(62), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, MidiAllow,
                         testing::Values(AllowCase{true, true, 1.0f, 1.0f},
                                         AllowCase{false, true, cUntouched, 1.0f},
                                         AllowCase{true, false, 1.0f, cUntouched},
                                         AllowCase{false, false, cUntouched, cUntouched}));

// The first note is only remembered. Repeating it does not complete the range, so a double hit on
// one key cannot create a range of one note; the target stays set meanwhile.
TEST_F(MidiLearn, LearningANoteRangeNeedsTwoDifferentNotes)
{
    settings.setLearning(true);
    settings.setLearnTarget(70, 0, 3, 0, 0.5f, 0.75f);
    send(0x92, 50, 100);
    EXPECT_EQ(settings.getAssignment(70).eventType, S::cEventTypeNone);
    send(0x92, 50, 100);
    EXPECT_EQ(settings.getAssignment(70).eventType, S::cEventTypeNone);
    EXPECT_EQ(settings.getLearnTarget(), 70);

    // The second note is lower than the first, and the range is still stored as 40..50, in
    // ascending order. The channel comes from the message (0x92 is channel 2), while step count
    // and extras come from the setLearnTarget() call. Completing the range releases the target but
    // leaves the learn switch on.
    send(0x92, 40, 100);
    const QzMidiAssignment r = settings.getAssignment(70);
    EXPECT_EQ(r.eventType, S::cEventTypeNote);
    EXPECT_EQ(r.channel, 2);
    EXPECT_EQ(r.number, 40);
    EXPECT_EQ(r.upperNumber, 50);
    EXPECT_EQ(r.stepCount, 3);
    EXPECT_EQ(r.extra1, 0.5f);
    EXPECT_EQ(r.extra2, 0.75f);
    EXPECT_EQ(settings.getLearnTarget(), S::cNoLearnTarget);
    EXPECT_TRUE(settings.isLearning());
    // Matching follows right after learning: note 40 is the bottom of 40..50.
    EXPECT_EQ(value(70), 0.0f);

    // Without a target nothing more is learned.
    send({{0x92, 60, 100}, {0x92, 70, 100}});
    EXPECT_EQ(settings.getAssignment(70).number, 40);
}

// If the remembered note 50 survived the change of target, note 40 would complete 40..50 for
// parameter 71. Instead 40 has to count as a first note, and 45 completes 40..45.
TEST_F(MidiLearn, AHalfLearnedRangeIsForgottenWhenTheTargetChanges)
{
    settings.setLearning(true);
    settings.setLearnTarget(70, 0, 0, 0, 0, 0);
    send(0x90, 50, 100);
    settings.setLearnTarget(71, 0, 0, 0, 0, 0);
    send(0x90, 40, 100);
    EXPECT_EQ(settings.getAssignment(71).eventType, S::cEventTypeNone);
    send(0x90, 45, 100);
    EXPECT_EQ(settings.getAssignment(71).number, 40);
    EXPECT_EQ(settings.getAssignment(71).upperNumber, 45);
    EXPECT_EQ(settings.getAssignment(70).eventType, S::cEventTypeNone);
}

TEST_F(MidiLearn, ControllersPitchBendAndStepNotesAreLearnedAtOnce)
{
    settings.setLearning(true);
    settings.setLearnTarget(80, S::cBehaviourSteps, 4, 0, 0.25f, 0.5f);
    // One message is enough here, and it is applied as well as learned: value 127 lands on the top
    // of the four steps, so the parameter already reads 1.0.
    send(0xB5, 7, 127);
    const QzMidiAssignment r = settings.getAssignment(80);
    EXPECT_EQ(r.eventType, S::cEventTypeController);
    EXPECT_EQ(r.channel, 5);
    EXPECT_EQ(r.number, 7);
    EXPECT_EQ(r.upperNumber, 0);
    EXPECT_EQ(r.behaviour, S::cBehaviourSteps);
    EXPECT_EQ(r.stepCount, 4);
    EXPECT_EQ(r.extra1, 0.25f);
    EXPECT_EQ(value(80), 1.0f);
    EXPECT_EQ(settings.getLearnTarget(), S::cNoLearnTarget);

    settings.setLearnTarget(81, 0, 0, 0, 0, 0);
    // The fine byte 3 must not end up as the number; a learned pitch bend is stored with 0, which
    // is what matching looks for.
    send(0xE1, 3, 64);
    EXPECT_EQ(settings.getAssignment(81).eventType, S::cEventTypePitchBend);
    EXPECT_EQ(settings.getAssignment(81).number, 0);

    // With the steps behaviour a note needs no partner. One note-on completes the assignment, with
    // the same note as lower and upper number.
    settings.setLearnTarget(82, S::cBehaviourSteps, 2, 0, 0, 0);
    send(0x90, 64, 100);
    EXPECT_EQ(settings.getAssignment(82).eventType, S::cEventTypeNote);
    EXPECT_EQ(settings.getAssignment(82).upperNumber, 64);
}

// A target given while learning is off is dropped, not kept for later.
TEST_F(MidiLearn, LearnControlFollowsTheLearnSwitch)
{
    settings.setLearnTarget(5, 0, 0, 0, 0, 0);
    EXPECT_EQ(settings.getLearnTarget(), S::cNoLearnTarget);

    // The switch can also be driven by a parameter value. It turns on above the middle, so 0.7 is
    // on and exactly 0.5 is off. Switching on again keeps a target already set, whereas switching
    // off clears it.
    settings.setLearningFromValue(0.7f);
    EXPECT_TRUE(settings.isLearning());
    settings.setLearnTarget(5, 0, 0, 0, 0, 0);
    settings.setLearning(true);
    EXPECT_EQ(settings.getLearnTarget(), 5);
    settings.setLearningFromValue(0.5f);
    EXPECT_FALSE(settings.isLearning());
    EXPECT_EQ(settings.getLearnTarget(), S::cNoLearnTarget);

    settings.setLearning(true);
    // An index one past the last parameter is accepted as a target, but a controller message
    // teaches nothing and leaves it set. cancelLearning() then clears both the target and the
    // switch.
    settings.setLearnTarget(cN, 0, 0, 0, 0, 0);
    send(0xB0, 7, 1);
    EXPECT_EQ(settings.getLearnTarget(), cN);
    settings.cancelLearning();
    EXPECT_FALSE(settings.isLearning());
    EXPECT_EQ(settings.getLearnTarget(), S::cNoLearnTarget);
}

// A reset from a value acts at 1.0 but not at 0.5. With a learn target it unassigns that parameter
// alone; without one it unassigns all of them.
TEST_F(MidiLearn, ResetForgetsTheTargetsAssignmentOrAllOfThem)
{
    settings.assign(1, S::cEventTypeController, 4, 7, 0, 1, 4, 2, 1.0f, 2.0f);
    settings.assign(2, S::cEventTypeNote, 0, 36, 48, 0, 0, 0, 0, 0);

    settings.resetFromValue(0.5f);
    EXPECT_EQ(settings.getAssignment(1).eventType, S::cEventTypeController);

    settings.setLearning(true);
    settings.setLearnTarget(1, 0, 0, 0, 0, 0);
    settings.resetFromValue(1.0f);
    const QzMidiAssignment unassigned = settings.getAssignment(1);
    // Unassigning clears the event type and behaviour and leaves the other fields checked here, so
    // channel 4 and step count 4 are still stored. The reset also releases the target, which
    // decides what the next call does.
    EXPECT_EQ(unassigned.eventType, S::cEventTypeNone);
    EXPECT_EQ(unassigned.behaviour, 0);
    EXPECT_EQ(unassigned.channel, 4);
    EXPECT_EQ(unassigned.stepCount, 4);
    EXPECT_EQ(settings.getAssignment(2).eventType, S::cEventTypeNote);
    EXPECT_EQ(settings.getLearnTarget(), S::cNoLearnTarget);

    // No target is left, so this call takes the path for all parameters. That path also sets the
    // channel to 0, which the single reset had left at 4, but it keeps the note and controller
    // numbers.
    settings.resetFromValue(1.0f);
    const QzMidiAssignment cleared = settings.getAssignment(2);
    EXPECT_EQ(cleared.eventType, S::cEventTypeNone);
    EXPECT_EQ(cleared.number, 36);
    EXPECT_EQ(cleared.upperNumber, 48);
    EXPECT_EQ(settings.getAssignment(1).channel, 0);
    EXPECT_EQ(settings.getAssignment(1).number, 7);
}

TEST_F(MidiLearn, AssignIgnoresIndicesAndNumbersOutOfRange)
{
    for (const auto& c : {std::pair<int, int>{-1, 7}, {cN, 7}, {0, -1}, {0, 128}})
        settings.assign(c.first, S::cEventTypeController, 0, c.second, 0, 0, 0, 0, 0, 0);
    for (int i = 0; i < cN; ++i)
        ASSERT_EQ(settings.getAssignment(i).eventType, S::cEventTypeNone);
    // The highest valid pair, index 460 and number 127, must still be accepted, so the limits are
    // not one too tight.
    settings.assign(cN - 1, S::cEventTypeController, 0, 127, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(settings.getAssignment(cN - 1).number, 127);
}

struct StealCase
{
    const char* what;
    bool steal;
    bool useChannel;
    QzMidiAssignment existing;
    QzMidiAssignment assigned;
    bool removed;
};

class MidiStealing : public MidiLearn, public testing::WithParamInterface<StealCase>
{
};

// Two parameters share the same assignment so that stealing has to remove both and not stop at the
// first. A removed one loses its event type but keeps its number, and the new assignment on 200
// stands either way.
TEST_P(MidiStealing, RemovesCollidingAssignmentsOfOtherParameters)
{
    const StealCase& c = GetParam();
    settings.setUseChannel(c.useChannel);
    const QzMidiAssignment& e = c.existing;
    const QzMidiAssignment& a = c.assigned;
    settings.assign(100, e.eventType, e.channel, e.number, e.upperNumber, e.behaviour, 0, 0, 0, 0);
    settings.assign(101, e.eventType, e.channel, e.number, e.upperNumber, e.behaviour, 0, 0, 0, 0);
    // Switched on only after both existing assignments are in place. With stealing active earlier,
    // assigning 101 could already have removed the one on 100.
    settings.setStealAssignments(c.steal);
    settings.assign(200, a.eventType, a.channel, a.number, a.upperNumber, a.behaviour, 0, 0, 0, 0);
    for (int i : {100, 101})
    {
        const QzMidiAssignment r = settings.getAssignment(i);
        EXPECT_EQ(r.eventType, c.removed ? S::cEventTypeNone : e.eventType) << c.what;
        EXPECT_EQ(r.number, e.number) << c.what;
    }
    EXPECT_EQ(settings.getAssignment(200).eventType, a.eventType) << c.what;
}

constexpr QzMidiAssignment cc(int channel, int number)
{
    return {S::cEventTypeController, channel, number, 0, 0, 0, 0, 0, 0};
}

constexpr QzMidiAssignment notes(int low, int high)
{
    return {S::cEventTypeNote, 0, low, high, 0, 0, 0, 0, 0};
}

// Note ranges collide when they share at least one note, ends included: 40..50 and 30..40 meet at
// 40, while 51..60 and 20..39 just miss. Equal numbers of different event types do not collide.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidiStealing,
    testing::Values(StealCase{"same controller", true, true, cc(0, 7), cc(0, 7), true},
                    StealCase{"stealing off", false, true, cc(0, 7), cc(0, 7), false},
                    StealCase{"other controller", true, true, cc(0, 7), cc(0, 8), false},
                    StealCase{"other channel", true, true, cc(1, 7), cc(0, 7), false},
                    StealCase{"other channel, channel not used", true, false, cc(1, 7), cc(0, 7),
                              true},
                    StealCase{"other event type",
                              true,
                              true,
                              {S::cEventTypeNote, 0, 7, 7, 0, 0, 0, 0, 0},
                              cc(0, 7),
                              false},
                    StealCase{"overlapping above", true, true, notes(40, 50), notes(45, 60), true},
                    StealCase{"overlapping below", true, true, notes(40, 50), notes(30, 40), true},
                    StealCase{"inside", true, true, notes(40, 50), notes(42, 44), true},
                    StealCase{"around", true, true, notes(40, 50), notes(30, 60), true},
                    StealCase{"just above", true, true, notes(40, 50), notes(51, 60), false},
                    StealCase{"just below", true, true, notes(40, 50), notes(20, 39), false}));

TEST_F(MidiLearn, NonMidiEventsAndNullPointersAreSkipped)
{
    settings.assign(10, S::cEventTypeController, 0, 7, 0, 0, 0, 0, 0, 0);
    settings.processMidiEvents(nullptr);

    VstEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof(VstEvent);
    // The bytes sit where a MIDI event keeps its message: after the common header come two
    // four-byte fields, then the status. Reading this block without checking its type would see
    // controller 7 with value 64 and change the parameter.
    const unsigned char looksLikeController[] = {0, 0, 0, 0, 0, 0, 0, 0, 0xB0, 7, 64};
    std::memcpy(sysex.data, looksLikeController, sizeof(looksLikeController));
    sendPointers({nullptr, reinterpret_cast<VstEvent*>(&sysex), nullptr});
    EXPECT_EQ(value(10), cUntouched);

    // A negative event count must be treated like an empty block.
    VstEventBlock<2> none{};
    none.numEvents = -5;
    settings.processMidiEvents(none.asVstEvents());
    EXPECT_EQ(value(10), cUntouched);

    VstMidiEvent controller{};
    controller.type = kVstMidiType;
    controller.midiData[0] = static_cast<char>(0xB0);
    controller.midiData[1] = 7;
    controller.midiData[2] = static_cast<char>(0xFF); // data bytes are masked to 7 bits
    // The null and the sysex event come first, so the controller is reached only if skipping an
    // entry carries on with the next. 0xFF masked to 7 bits is 127, hence 1.0.
    sendPointers(
        {nullptr, reinterpret_cast<VstEvent*>(&sysex), reinterpret_cast<VstEvent*>(&controller)});
    EXPECT_EQ(value(10), 1.0f);
}

// Sets a variable of the process environment, or removes it for null.
void setVariable(const char* name, const char* text)
{
#if defined(_WIN32)
    _putenv_s(name, text != nullptr ? text : "");
#else
    if (text != nullptr)
        setenv(name, text, 1);
    else
        unsetenv(name);
#endif
}

struct EnvironmentCase
{
    const char* text; // null: the variable is not set
    bool expected;
};

class SettingsEnvironment : public testing::TestWithParam<EnvironmentCase>
{
protected:
    // The variables belong to the whole process, so they are removed here, even after a failed
    // check, to keep later tests from picking them up.
    void TearDown() override
    {
        setVariable("ZRX_PARAM_STEALMIDI", nullptr);
        setVariable("ZRX_PARAM_USECHANNEL", nullptr);
    }
};

TEST_P(SettingsEnvironment, FirstCharacterDecidesAndUnknownGivesTheDefault)
{
    const EnvironmentCase& c = GetParam();
    for (const char* variable : {"ZRX_PARAM_STEALMIDI", "ZRX_PARAM_USECHANNEL"})
    {
        // Both variables are cleared before one is set, so the other option must show its default
        // of false. The settings object is built afterwards because the environment is read at
        // construction.
        setVariable("ZRX_PARAM_STEALMIDI", nullptr);
        setVariable("ZRX_PARAM_USECHANNEL", nullptr);
        setVariable(variable, c.text);
        QzFakePlugin plugin;
        QzSettingsChunk settings(cN, cP, QzFakePlugin::cMagic, &plugin, 0);
        const bool steal = std::string(variable) == "ZRX_PARAM_STEALMIDI";
        EXPECT_EQ(steal ? settings.getStealAssignments() : settings.getUseChannel(), c.expected)
            << variable << "=" << (c.text != nullptr ? c.text : "(unset)");
        EXPECT_FALSE(steal ? settings.getUseChannel() : settings.getStealAssignments());

        // The plug-in's own settings replace the environment's.
        settings.setStealAssignments(false);
        settings.setUseChannel(true);
        EXPECT_FALSE(settings.getStealAssignments());
        EXPECT_TRUE(settings.getUseChannel());
    }
}

// Only the first character counts, so "true" and "T" act alike. "yes", "Y" and "2" are not
// recognised and fall back to the default, false.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsEnvironment,
                         testing::Values(EnvironmentCase{nullptr, false},
                                         EnvironmentCase{"", false}, EnvironmentCase{"0", false},
                                         EnvironmentCase{"F", false},
                                         EnvironmentCase{"false", false},
                                         EnvironmentCase{"1", true}, EnvironmentCase{"T", true},
                                         EnvironmentCase{"true", true},
                                         EnvironmentCase{"yes", false}, EnvironmentCase{"Y", false},
                                         EnvironmentCase{"2", false}));

// A settings object that extends the hooks hears every learned assignment
// and every mapped value, with the event's position in its block.
class HookedSettings : public QzSettingsChunk
{
public:
    using QzSettingsChunk::QzSettingsChunk;
    std::vector<std::int32_t> learned;
    std::vector<std::pair<std::int32_t, std::int32_t>> mapped; // index, delta frames

protected:
    void assignmentLearned(std::int32_t index) override { learned.push_back(index); }
    void parameterMapped(std::int32_t index, float /*value*/, std::int32_t deltaFrames) override
    {
        mapped.emplace_back(index, deltaFrames);
    }
};

// The first event teaches parameter 90 and is then mapped as well, so one learned call and two
// mapped calls are expected.
TEST(MidiLearnHooks, ReachTheSettingsObjectsExtension)
{
    QzFakePlugin plugin;
    HookedSettings settings(cN, cP, QzFakePlugin::cMagic, &plugin, 0);
    settings.setUseChannel(true);
    settings.setLearning(true);
    settings.setLearnTarget(90, 0, 0, 0, 0.0f, 0.0f);
    VstMidiEvent events[2] = {};
    VstEventBlock<2> block{};
    for (int e = 0; e < 2; ++e)
    {
        events[e].type = kVstMidiType;
        events[e].byteSize = sizeof(VstMidiEvent);
        // Offsets 5 and 6 differ from the event indices 0 and 1, so a hook that was handed the
        // index instead of the delta frame would be noticed.
        events[e].deltaFrames = 5 + e;
        events[e].midiData[0] = static_cast<char>(0xB0);
        events[e].midiData[1] = 9;
        events[e].midiData[2] = static_cast<char>(64 + e);
        block.events[e] = reinterpret_cast<VstEvent*>(&events[e]);
    }
    block.numEvents = 2;
    settings.processMidiEvents(block.asVstEvents());
    EXPECT_EQ(settings.learned, std::vector<std::int32_t>{90});
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{90, 5}, {90, 6}};
    EXPECT_EQ(settings.mapped, expected);
    // Both events write the same parameter in block order, so the later value, 65, is the one that
    // remains.
    EXPECT_EQ(plugin.values[0][90], 65.0f / 127.0f);
}

} // namespace
