// What the renderer's files share among themselves (the frame, its rows, its
// scrolls, its bytes); nothing outside console/model/renderer*.cpp includes it.
#pragma once

#include <string>

#include "console/model/renderer.h"

// A shown cell whose content the terminal's own doings left unknown.
constexpr std::uint16_t unknownShown = 0xFFFF;
constexpr int unknown = unknownState;

void appendNumber(std::string& out, int number);
// A move of the cursor from where the renderer knows it stands. Along the
// terminal's bottom row it goes by a carriage return and a move to the
// right, never by the row's number: a terminal that changed height before
// it read the frame (tmux tells zerak later) has its cursor on its own
// bottom row too, and the frame's line goes on being written there.
void appendMoveFromCursor(std::string& out, int row, int column);
void appendGlyph(std::string& out, int code);
// The terminal shows the whole console (it is at least as large).
bool terminalIsFull();
// Forgets what the terminal shows on rows top to bottom, so that they are written again.
void forgetRows(int top, int bottom);
// Writes the cells of a model row that differ from what the terminal shows.
void renderCells(int row, const Cell* model);
// Replays one scroll of the model; returns how many kept rows it used.
int replayScroll(const ScrollEvent& event, int firstKept);
