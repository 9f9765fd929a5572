// What the renderer's files share among themselves (the frame, its rows, its
// scrolls, its bytes); nothing outside console/model/renderer*.cpp includes it.
#pragma once

#include <string>

#include "console/model/renderer.h"

// A shown cell whose content the terminal's own doings left unknown.
constexpr std::uint16_t unknownShown = 0xFFFF;
constexpr int unknown = unknownState;

void appendNumber(std::string& out, int number);
void appendGlyph(std::string& out, int code);
// The terminal shows the whole console (it is at least as large).
bool terminalIsFull();
// Forgets what the terminal shows on rows top to bottom, so that they are written again.
void forgetRows(int top, int bottom);
// Writes the cells of a model row that differ from what the terminal shows.
void renderCells(int row, const Cell* model);
// Replays one scroll of the model; returns how many kept rows it used.
int replayScroll(const ScrollEvent& event, int firstKept);
