// The speaker: tones queued and played on the terminal's bell as their turns
// come (console/speaker.cpp over the pure queue of model/tones.h).
#pragma once

// A tone of a valid length in clock ticks (0 silences what plays and waits).
void soundTone(double duration);
// Returns once every queued tone has played.
void waitForTonesToPlayOut();
// Rings the bell for each tone whose turn has come.
void serviceTones();
int millisecondsUntilNextToneIsDue();  // -1 when nothing is queued
// How many tones have been asked for (a bell that several joined counts each).
int tonesAskedFor();
