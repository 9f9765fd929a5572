// The history of command lines run: the last 50, oldest in slot 1, recalled
// one at a time with wrap-around by the line editor (Up, Down, F3); each line
// also goes to the kept history and the history file.
#include "entry/entry.h"

Text CommandHistory[commandHistorySize + 1];
std::int16_t historyCount = 0;
std::int16_t historyPosition = 1;

void addToHistory(const Text& line) {
    // Repeats and empty lines are kept on purpose: the history is the
    // record of what ran, in the order it ran.
    if (historyCount == commandHistorySize) {
        for (int slot = 1; slot < commandHistorySize; ++slot) {
            CommandHistory[slot] = CommandHistory[slot + 1];
        }
    } else {
        ++historyCount;
    }
    CommandHistory[historyCount] = line;
    historyPosition = static_cast<std::int16_t>(historyCount + 1);
    keepLine(line);
    recordInHistoryFile(line);
}

Text recallPrevious() {
    --historyPosition;
    if (historyPosition < 1) historyPosition = historyCount;
    // With nothing held the position lands on 0, which has no line.
    if (historyCount == 0) return Text();
    return CommandHistory[historyPosition];
}

Text recallNext() {
    ++historyPosition;
    if (historyPosition > historyCount) historyPosition = 1;
    if (historyCount == 0) return Text();
    return CommandHistory[historyPosition];
}
