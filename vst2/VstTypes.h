// The VST 2 binary interface as hosts speak it: the AEffect record, the
// dispatcher and host-callback opcodes, events and the editor rectangle.
// Written from the published behaviour of the interface; the layouts are
// checked by static assertions for 32-bit and 64-bit targets.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// __cdecl makes the caller clear the stack, so on 32-bit Windows both sides of each function
// pointer below must agree on it, or the stack is left unbalanced after a call. 64-bit Windows has
// a single default convention, and the keyword changes nothing there.
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

typedef std::int32_t VstInt32;
typedef std::int16_t VstInt16;
// Wide enough to hold a pointer, so one argument or return value can carry either a number or an
// address. It is 4 bytes on 32-bit targets and 8 on 64-bit ones, which is one reason the record
// layouts differ between them.
typedef std::intptr_t VstIntPtr;

// Declared ahead of its definition because the function pointer types take an AEffect*, while the
// record itself stores those same pointer types.
struct AEffect;

typedef VstIntPtr(VSTCALLBACK* audioMasterCallback)(AEffect* effect, VstInt32 opcode,
                                                    VstInt32 index, VstIntPtr value, void* ptr,
                                                    float opt);
typedef VstIntPtr(VSTCALLBACK* AEffectDispatcherProc)(AEffect* effect, VstInt32 opcode,
                                                      VstInt32 index, VstIntPtr value, void* ptr,
                                                      float opt);
typedef void(VSTCALLBACK* AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs,
                                              VstInt32 sampleFrames);
typedef void(VSTCALLBACK* AEffectProcessDoubleProc)(AEffect* effect, double** inputs,
                                                    double** outputs, VstInt32 sampleFrames);
typedef void(VSTCALLBACK* AEffectSetParameterProc)(AEffect* effect, VstInt32 index,
                                                   float parameter);
typedef float(VSTCALLBACK* AEffectGetParameterProc)(AEffect* effect, VstInt32 index);

// Four characters packed with the first one in the most significant byte.
constexpr VstInt32 vstFourCC(char a, char b, char c, char d)
{
    // Each char goes through unsigned char first: where char is signed, a value such as 0xE9 would
    // otherwise widen to 0xFFFFFFE9 and overwrite the higher bytes. Shifting as uint32_t keeps a
    // first character of 0x80 or more from overflowing a signed int.
    return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// Works out to 0x56737450: 'V' is 0x56, 's' 0x73, 't' 0x74 and 'P' 0x50. In memory on a
// little-endian machine the bytes therefore read "PtsV".
constexpr VstInt32 kEffectMagic = vstFourCC('V', 's', 't', 'P');

#pragma pack(push, 8)

// Host and plug-in read this record by offset, so fields must not be reordered, resized or
// inserted. Packing of 8 stops a project-wide packing option from moving them.
struct AEffect
{
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    // A bitwise OR of VstAEffectFlags values. On 64-bit targets it ends at offset 60, and four
    // bytes of padding follow so that resvd1 starts at 64.
    VstInt32 flags;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    // Fills the record to its fixed size: 136 + 56 = 192 bytes on 64-bit targets, 88 + 56 = 144 on
    // 32-bit. A field carved out of it must shrink the array by the same number of bytes.
    char future[56];
};

struct VstEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};

struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    // Because the real length comes from numEvents, sizeof(VstEvents) does not give the size of a
    // list with more than two entries, and copying by it would cut the list short.
    VstEvent* events[2]; // variable length in practice: numEvents entries
};

struct VstMidiEvent
{
    // The first four fields match VstEvent in type and order, and both records are 32 bytes, so an
    // event pointer can be read as this type once type is known to be kVstMidiType.
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct ERect
{
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

// A key as the host hands it to the editor: the character it types (0 for
// none), a virtual key for keys without one, and the modifiers held.
struct VstKeyCode
{
    VstInt32 character;
    unsigned char virt;
    unsigned char modifier;
};

#pragma pack(pop)

// Keys without a character, as VstKeyCode::virt names them.
enum VstVirtualKey : unsigned char
{
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
};

// VstKeyCode::modifier bits.
enum VstModifierKey : unsigned char
{
    MODIFIER_SHIFT = 1,
    MODIFIER_ALTERNATE = 2,
    MODIFIER_COMMAND = 4,
    MODIFIER_CONTROL = 8,
};

// A VstEvents header with room for a fixed number of event pointers. It has the
// layout of VstEvents, so hosts read it as one.
template <int N> struct VstEventBlock
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[N];

    // Nothing is copied: the result points into this block, so it is valid only while the block
    // lives. numEvents must be set by the caller and must not exceed N.
    VstEvents* asVstEvents() { return reinterpret_cast<VstEvents*>(this); }
};

// The block is declared outside the packed region, so this catches a packing difference between
// the two. The offset of events does not depend on N, so checking one size covers the others.
static_assert(offsetof(VstEvents, events) == offsetof(VstEventBlock<4>, events),
              "event block must match VstEvents");
static_assert(sizeof(VstEvent) == 32, "VstEvent is 32 bytes");
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent is 32 bytes");
static_assert(sizeof(ERect) == 8, "ERect is four 16-bit values");
static_assert(sizeof(AEffect) == (sizeof(void*) == 8 ? 192 : 144), "AEffect layout");
static_assert(offsetof(AEffect, initialDelay) == (sizeof(void*) == 8 ? 80 : 48), "AEffect layout");
static_assert(offsetof(AEffect, uniqueID) == (sizeof(void*) == 8 ? 112 : 72), "AEffect layout");
static_assert(offsetof(AEffect, processReplacing) == (sizeof(void*) == 8 ? 120 : 80),
              "AEffect layout");

enum VstAEffectFlags : VstInt32
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// The mono flag of older interface levels, kept by hosts that read it.
constexpr VstInt32 effFlagsCanMono = 1 << 3;

enum VstEventTypes : VstInt32
{
    kVstMidiType = 1,
    kVstSysExType = 6,
};

enum VstPlugCategory : VstInt32
{
    kPlugCategUnknown = 0,
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
};

// Opcodes the host sends to the plug-in's dispatcher.
enum AEffectOpcodes : VstInt32
{
    effOpen = 0,
    effClose,
    effSetProgram,
    effGetProgram,
    effSetProgramName,
    effGetProgramName,
    effGetParamLabel,
    effGetParamDisplay,
    effGetParamName,
    effGetVu,
    effSetSampleRate,
    effSetBlockSize,
    effMainsChanged,
    effEditGetRect,
    effEditOpen,
    effEditClose,
    effEditDraw,
    effEditMouse,
    effEditKey,
    effEditIdle,
    effEditTop,
    effEditSleep,
    effIdentify,
    effGetChunk,
    effSetChunk,
    effProcessEvents,
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories,
    effGetProgramNameIndexed,
    effCopyProgram,
    effConnectInput,
    effConnectOutput,
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,
    effGetCurrentPosition,
    effGetDestinationBuffer,
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate,
    effSetBypass,
    effGetEffectName,
    effGetErrorText,
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,
    effCanDo,
    effGetTailSize,
    effIdle,
    effGetIcon,
    effSetViewPosition,
    effGetParameterProperties,
    effKeysRequired,
    effGetVstVersion,
    // Keys the host passes on while the editor is open (index: the character,
    // value: a VstVirtualKey, opt: VstModifierKey bits); the answer is 1 for
    // a key the editor used.
    effEditKeyDown,
    effEditKeyUp,
};

// Opcodes the plug-in sends to the host callback.
enum AudioMasterOpcodes : VstInt32
{
    audioMasterAutomate = 0,
    audioMasterVersion,
    audioMasterCurrentId,
    audioMasterIdle,
    audioMasterPinConnected,
    // The explicit value skips 5; later ones skip 20 to 22, 25 to 31, 36 and 39 to 41. They keep
    // the following opcodes on their fixed numbers, so they must stay.
    audioMasterWantMidi = 6,
    audioMasterGetTime,
    audioMasterProcessEvents,
    audioMasterSetTime,
    audioMasterTempoAt,
    audioMasterGetNumAutomatableParameters,
    audioMasterGetParameterQuantization,
    audioMasterIOChanged,
    audioMasterNeedIdle,
    audioMasterSizeWindow,
    audioMasterGetSampleRate,
    audioMasterGetBlockSize,
    audioMasterGetInputLatency,
    audioMasterGetOutputLatency,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString,
    audioMasterGetVendorVersion,
    audioMasterVendorSpecific,
    audioMasterCanDo = 37,
    audioMasterGetLanguage,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit,
    audioMasterEndEdit,
};

// Text limits of the interface, terminator not included.
constexpr int kVstMaxProgNameLen = 24;
// A buffer for a full-length string needs one char more than the limit, here 9.
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxEffectNameLen = 32;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;

constexpr VstInt32 kVstVersion = 2300;
