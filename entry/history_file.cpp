// The history file as the shell sees it: at start-up its last lines go into
// the kept history and the newest 50 of them into CommandHistory; each line
// run is appended, unless it is empty or starts with a space (a line the
// user keeps out of the file on purpose). A file that cannot be used is
// said in one line where zerak starts, and the shell goes on without it.
// Zerak's start checks the file and takes its lines only once the first
// prompt is shown, before the first key is read.
#include "entry/entry.h"

namespace {

Text LoadedLines[keptHistorySize];

}  // namespace

void startHistoryFile(const char* name, bool linesOnFirstKey) {
    Text problem;
    const int count = openHistoryFile(name, nullptr, keptHistorySize, problem);
    if (count < 0) {
        writeText(problem);
        newLine();
        return;
    }
    if (!linesOnFirstKey) takeHistoryFileLines();
}

void takeHistoryFileLines() {
    const int count = takeHistoryLines(LoadedLines, keptHistorySize);
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) keepLine(LoadedLines[i]);
    const int recalled = count < commandHistorySize ? count : commandHistorySize;
    for (int slot = 1; slot <= recalled; ++slot) CommandHistory[slot] = LoadedLines[count - recalled + slot - 1];
    historyCount = static_cast<std::int16_t>(recalled);
    historyPosition = static_cast<std::int16_t>(recalled + 1);
    for (int i = 0; i < count; ++i) LoadedLines[i].clear();
}

void recordInHistoryFile(const Text& line) {
    if (line.empty() || leftPart(line, 1) == " ") return;
    appendHistoryLine(line);
}
