// The bands a hosted plug-in's notes come from, read from its parameters
// as they are set, for finding each note's attack in its own band
// (QzOnsetRefiner). A note sent by several bands is looked for in the
// first of them.
#pragma once

#include "QzOnsetBand.h"

#include <map>

class QzPluginHost;

// Every note of a band that is on with its MIDI on (its ring note too while
// it judges its hits), and that band's filter.
// Reads the values through their texts, as a user sees them, and leaves
// every parameter as it was.
std::map<int, QzOnsetBand> qzNoteBands(QzPluginHost& host, float sampleRateHz);

// The frames every note of the hosted plug-in waits for its bands' ring
// notes to be judged: the longest "Ring<band>Time" that shows above 0, as
// the plug-in rounds it; 0 when none does. Of the reported latency, this
// part lies after the hits' scan windows, so that a note's attack is looked
// for only within the latency less it.
long qzRingWaitFrames(QzPluginHost& host, float sampleRateHz);

// Whether the hosted plug-in sends its notes on their attacks itself (its
// "AttackWindow" is above 0): then its notes need no moving after the fact.
bool qzSendsNotesOnAttacks(QzPluginHost& host);
