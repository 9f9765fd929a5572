// Fuzz target for the line editor and multi-command entry: random keys, time
// gaps and histories, checked against a plain model of the editing rules (the
// text, cursor, mode, history position, queue and beeps) and against the
// limits that must hold whatever the keys: text length, cursor on screen.
#include <algorithm>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_names.h"
#include "console/system/memory/memory_console.h"
#include "console/model/screen.h"
#include "entry/entry.h"
#include "shell/shell.h"

namespace {

const std::string firstPrompt = "\xCD\xCD> ";         // "══> "
const std::string continuationPrompt = "\xD4\xCD> ";  // "╘═> "
const std::string confirmQuestion = "Are you sure? (Y/N) ";

enum class Mode { CommandLine, Entry, Confirmation };

// ---- The model: what the keys must do, worked out with std::string -------------

struct LineModel {
    std::string text;
    int position = 1;
    int maxLength = 70;
    int row = 25;
    int column = 5;
};

struct Model {
    Mode mode = Mode::CommandLine;
    std::vector<std::string> history;  // oldest first
    int historyPosition = 1;
    int insertMode = 0;
    int beeps = 0;
    LineModel line;
    bool finished = false;
    std::string result;               // editLine's result, for a single line
    int lineNumber = 1;               // of the entry
    int nextSlot = 1;
    std::vector<std::string> slots;   // slots[1..]
    int count = 0;
};

Model model;

int keyCodeOf(const std::string& key) {
    if (key.size() == 2 && key[0] == '\0') return 255 + static_cast<unsigned char>(key[1]);
    return static_cast<unsigned char>(key[0]);
}

std::string recallPreviousModel() {
    int count = static_cast<int>(model.history.size());
    if (--model.historyPosition < 1) model.historyPosition = count;
    return count == 0 ? std::string() : model.history[model.historyPosition - 1];
}

std::string recallNextModel() {
    int count = static_cast<int>(model.history.size());
    if (++model.historyPosition > count) model.historyPosition = 1;
    return count == 0 ? std::string() : model.history[model.historyPosition - 1];
}

void startLine(const std::string& text, int maxLength, int startPosition, int row, int column) {
    LineModel& line = model.line;
    line.text = text;
    line.maxLength = maxLength;
    line.position = startPosition == 0 ? static_cast<int>(text.size()) + 1 : startPosition;
    if (line.position > maxLength) line.position = maxLength;
    line.row = row;
    line.column = column;
}

// The entry's step for one finished line.
void lineFinished(const std::string& text) {
    if (model.mode != Mode::Entry) {
        model.result = text;
        model.finished = true;
        return;
    }
    if (text == "_ESC_") {
        model.count = 0;
        model.finished = true;
        return;
    }
    char ending = text.empty() ? '\0' : text.back();
    if (ending != ',' && ending != ';') {
        if (text.empty()) {
            model.count = model.nextSlot - 1;
        } else {
            model.slots[model.nextSlot] = text;
            model.count = model.nextSlot;
        }
        model.finished = true;
        return;
    }
    std::string stored = text.substr(0, text.size() - 1);
    if (ending == ';') stored += " _PAUSE_";
    model.slots[model.nextSlot] = stored;
    if (model.nextSlot == commandQueueSize) {
        // Zerak's choice for a full queue: the line closes the entry, with a beep.
        model.count = commandQueueSize;
        ++model.beeps;
        model.finished = true;
        return;
    }
    ++model.nextSlot;
    ++model.lineNumber;
    startLine("", 70, 0, 25, 5);
}

void modelKey(int code) {
    if (model.finished) return;
    LineModel& line = model.line;
    int length = static_cast<int>(line.text.size());
    if (code >= 32 && code <= 255) {
        if (length > line.maxLength) {
            ++model.beeps;
            return;
        }
        char typed = static_cast<char>(code);
        if (line.position <= length) {
            if (model.insertMode == 1) line.text.insert(line.position - 1, 1, typed);
            else line.text[line.position - 1] = typed;
        } else {
            line.text += typed;
        }
        if (line.position < line.maxLength) ++line.position;
        return;
    }
    switch (code) {
    case 13:
        lineFinished(line.text);
        return;
    case 27:
        if (line.text.empty()) {
            lineFinished("_ESC_");
            return;
        }
        line.text.clear();
        line.position = 1;
        return;
    case 330:  // Left
        if (line.position > 1) --line.position;
        return;
    case 332:  // Right
        if (line.position < length + 1 && line.position < line.maxLength) ++line.position;
        return;
    case 326:  // Home
        line.position = 1;
        return;
    case 334:  // End
        line.position = length + 1;
        return;
    case 327:  // Up
        line.text = recallPreviousModel();
        line.position = static_cast<int>(line.text.size()) + 1;
        return;
    case 335:  // Down
        line.text = recallNextModel();
        line.position = static_cast<int>(line.text.size()) + 1;
        return;
    case 316:  // F3
        model.historyPosition = static_cast<int>(model.history.size());
        line.text = model.history.empty() ? std::string() : model.history.back();
        line.position = static_cast<int>(line.text.size()) + 1;
        return;
    case 337:  // Ins
        model.insertMode = 1 - model.insertMode;
        return;
    case 8:  // Backspace
        if (line.position > 1) {
            line.text.erase(line.position - 2, 1);
            --line.position;
            return;
        }
        [[fallthrough]];
    case 338:  // Del
        if (line.position <= length) line.text.erase(line.position - 1, 1);
        else ++model.beeps;
        return;
    case 255 + 255:  // a typed character the screen cannot hold: refused
        ++model.beeps;
        return;
    default:
        return;
    }
}

// ---- Checking the real editor against the model -----------------------------------

std::string keysSoFar;  // for the report: every key queued, as text

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_editor: %s\n", what.c_str());
    std::fprintf(stderr, "  mode %d, line %d, model text (%zu) \"%s\", position %d, insert %d\n",
                 static_cast<int>(model.mode), model.lineNumber, model.line.text.size(),
                 model.line.text.c_str(), model.line.position, model.insertMode);
    std::fprintf(stderr, "  cursor %d,%d; keys: %s\n", cursorRow(), cursorColumn(), keysSoFar.c_str());
    std::abort();
}

void checkCursorOnScreen() {
    if (cursorRow() < 1 || cursorRow() > screenRows || cursorColumn() < 1 || cursorColumn() > screenColumns)
        fail("the cursor left the screen");
}

std::string cellsOf(int row, int firstColumn, int lastColumn) {
    return cp437Bytes(screenRowText(row).substr(firstColumn - 1, lastColumn - firstColumn + 1));
}

// While the editor waits for a key: the cursor, its shape, the field and
// its prompt, and the clock are as the model says.
void checkWaitingEditor() {
    checkCursorOnScreen();
    if (model.finished) fail("the editor waits for a key after its line was finished");
    const LineModel& line = model.line;
    int length = static_cast<int>(line.text.size());
    int wantedColumn = line.column + line.position - 1;
    if (cursorRow() != line.row) fail("the cursor left the field's row");
    if (wantedColumn <= screenColumns && cursorColumn() != wantedColumn) fail("the cursor is not at its position");
    if (!cursorIsVisible()) fail("the cursor is hidden while a key is awaited");
    int wantedStart = model.insertMode == 1 ? 0 : 6;
    if (cursorShapeStart() != wantedStart || cursorShapeStop() != 7) fail("the cursor shape does not show the mode");

    // Where text and cursor both fit on the row, the field shows exactly the text.
    int lastTextColumn = line.column + std::max(length, line.position) - 1;
    if (lastTextColumn <= screenColumns) {
        if (length > 0 && cellsOf(line.row, line.column, line.column + length - 1) != line.text)
            fail("the field does not show the text");
        int fieldEnd = std::min(screenColumns, line.column + line.maxLength - 1);
        if (line.column + length <= fieldEnd &&
            cellsOf(line.row, line.column + length, fieldEnd) != std::string(fieldEnd - line.column - length + 1, ' '))
            fail("the field is not blank after the text");
    }
    if (model.mode == Mode::Confirmation) {
        if (cellsOf(24, 1, 20) != confirmQuestion) fail("the question was overwritten");
    } else {
        const std::string& prompt = model.lineNumber == 1 ? firstPrompt : continuationPrompt;
        if (cellsOf(25, 1, 4) != prompt) fail("the prompt was overwritten");
    }
    if (liveClock == 1 && cellsOf(24, 12, 19) != cp437Bytes(currentTime())) fail("the clock on row 24 is not current");
}

// ---- Keys from the fuzzer's bytes -----------------------------------------------------
//
// The input: a header, the history, then the keys, one record per wait.
//   header: mode (0 command line, 1-2 entry, 3 delete confirmation), flags
//     (bit 0 insertMode, bit 1 liveClock), foreground, background, day, hour,
//     minute, second, hundredths, history position, number of history lines
//   history: each line as a length byte and its bytes
//   keys: printable bytes (32-126, 127-255) type themselves; 8 Backspace,
//     9 Tab, 13 Enter, 27 Esc; 16-24 F3, Home, Up, Left, Right, End, Down,
//     Ins, Del; 1 s: the extended key with scan code s; 2 k ...: the next
//     record k + 1 times; 3 t: 20 * (t + 1) milliseconds pass; 4 c: the key
//     with code c (0 gives code 1); 0: extended key 0 (which types code 255);
//     other control bytes are keys of their own.

struct Input {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    bool empty() const { return at >= size; }
    unsigned char next() { return at < size ? data[at++] : 0; }
    std::string bytes(std::size_t count) {
        count = std::min(count, size - at);
        std::string taken(reinterpret_cast<const char*>(data) + at, count);
        at += count;
        return taken;
    }
};

Input input;
int idleCallsAfterInput = 0;

const char editorScanCodes[] = {61, 71, 72, 75, 77, 79, 80, 82, 83};

std::string extendedKey(unsigned char scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

// One key record; a time gap gives the empty text.
std::string keyRecord(unsigned char byte) {
    if (byte >= 16 && byte <= 24) return extendedKey(editorScanCodes[byte - 16]);
    switch (byte) {
    case 0: return extendedKey(0);
    case 1: return extendedKey(input.next());
    case 3: advanceTestClock(20 * (input.next() + 1)); return std::string();
    case 4: {
        unsigned char code = input.next();
        return std::string(1, static_cast<char>(code == 0 ? 1 : code));
    }
    default: return std::string(1, static_cast<char>(byte));
    }
}

bool isCommandFieldKey(int code) {
    const int keys[] = {keyTab, keyShiftTab, keyF7, keyF8, keyPgUp, keyPgDn, keyCtrlLeft, keyCtrlRight,
                        keyAltBackspace, keyCtrlUnderscore, altLetterKey('b'), altLetterKey('f'), altLetterKey('d'),
                        ctrlLetterKey('A'), ctrlLetterKey('E'), ctrlLetterKey('W'), ctrlLetterKey('U'),
                        ctrlLetterKey('K'), ctrlLetterKey('R'), ctrlLetterKey('Z')};
    return std::find(std::begin(keys), std::end(keys), code) != std::end(keys);
}

void queueKey(const std::string& key) {
    queueTestKey(Text(key));
    unsigned char first = static_cast<unsigned char>(key[0]);
    if (key.size() == 2) keysSoFar += "{" + std::to_string(static_cast<unsigned char>(key[1])) + "}";
    else if (first < 32 || first > 126) keysSoFar += "<" + std::to_string(first) + ">";
    else keysSoFar += key;
    modelKey(keyCodeOf(key));
}

// Called whenever the editor would wait: the next key (or a run of one key,
// or a time gap), or, once the bytes are used up, Enter, which finishes any
// line and, at most twice over, any entry.
void idle() {
    checkWaitingEditor();
    takeTestOutput();
    if (input.empty()) {
        if (++idleCallsAfterInput > 10) fail("the editor still waits after Enter after Enter");
        queueKey("\r");
        return;
    }
    unsigned char byte = input.next();
    int times = 1;
    if (byte == 2) {
        times = input.next() + 1;
        byte = input.next();
    }
    std::string key = keyRecord(byte);
    if (key.empty()) return;
    // The model knows the keys every field takes; the command field's own
    // (completion, history search, word keys, undo) have unit tables of their
    // own, so an entry's lines are given the others only.
    if (model.mode == Mode::Entry && isCommandFieldKey(keyCodeOf(key))) return;
    for (int i = 0; i < times; ++i) queueKey(key);
}

// ---- One run ------------------------------------------------------------------------------

void setUpHistory(int positionChoice, int lines) {
    for (Text& slot : CommandHistory) slot.clear();
    historyCount = 0;
    historyPosition = 1;
    model.history.clear();
    for (int i = 0; i < lines; ++i) {
        // Lines of any length: the main loop can lengthen a line before it runs.
        std::string line = input.bytes(input.next());
        addToHistory(Text(line));
        model.history.push_back(line);
        if (model.history.size() > commandHistorySize) model.history.erase(model.history.begin());
    }
    int count = static_cast<int>(model.history.size());
    if (historyCount != count) fail("addToHistory kept another number of lines");
    // Any position a recall or an addition can leave.
    int lowest = count == 0 ? 0 : 1;
    historyPosition = static_cast<std::int16_t>(lowest + positionChoice % (count + 2 - lowest));
    model.historyPosition = historyPosition;
}

std::size_t longestHistoryLine() {
    std::size_t longest = 0;
    for (const std::string& line : model.history) longest = std::max(longest, line.size());
    return longest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input = Input{data, size, 0};
    model = Model();
    model.slots.assign(commandQueueSize + 1, std::string());
    keysSoFar.clear();
    idleCallsAfterInput = 0;

    int modeChoice = input.next() % 4;
    int flags = input.next();
    int foreground = input.next() % 16, background = input.next() % 16;
    int day = 1 + input.next() % 31, hour = input.next() % 24, minute = input.next() % 60;
    int second = input.next() % 60, hundredths = input.next() % 100;
    int positionChoice = input.next();
    int historyLines = input.next() % 56;

    openMemoryConsole();
    setTestTime(2026, 12, day, hour, minute, second, hundredths);
    setTestIdleHook(idle);
    ShellSettings = {1, 0, 1, 1, static_cast<std::int16_t>(foreground), static_cast<std::int16_t>(background)};
    model.mode = modeChoice == 0 ? Mode::CommandLine : modeChoice == 3 ? Mode::Confirmation : Mode::Entry;
    insertMode = static_cast<std::int16_t>(flags & 1);
    model.insertMode = insertMode;
    liveClock = static_cast<std::int16_t>(model.mode != Mode::Confirmation && (flags & 2) != 0);
    setUpHistory(positionChoice, historyLines);

    // The screen as the callers leave it: the status line, the prompt bar.
    setColours(0, 7);
    moveCursor(24, 1);
    writeText(currentDate() + " " + currentTime() + spaces(61));
    Text result;
    int count = -1;
    if (model.mode == Mode::Confirmation) {
        setColours(ShellSettings.foreground, ShellSettings.background);
        moveCursor(24, 1);
        writeText(Text(confirmQuestion));
        startLine("N", 1, 1, 24, 21);
        result = editLine("N", 1, 1);
    } else {
        moveCursor(25, 1);
        writeText(spaces(80));
        moveCursor(25, 1);
        writeText(Text(firstPrompt));
        startLine("", 70, 0, 25, 5);
        if (model.mode == Mode::CommandLine) result = editLine("", 70, 0);
        else count = enterCommands();
    }

    checkCursorOnScreen();
    if (!model.finished) fail("the editor returned before its line was finished");
    if (model.mode == Mode::Entry) {
        if (count < 0 || count > commandQueueSize) fail("enterCommands returned a count outside 0-50");
        if (count != model.count) fail("enterCommands returned " + std::to_string(count) + ", the model " +
                                       std::to_string(model.count));
        for (int slot = 1; slot <= count; ++slot)
            if (CommandQueue[slot] != Text(model.slots[slot])) fail("queue slot " + std::to_string(slot) + " differs");
        if (liveClock != 0) fail("liveClock is still set after the entry");
        int userAttribute = 16 * (ShellSettings.background % 8) + ShellSettings.foreground;
        if (screen.attribute != userAttribute) fail("the entry did not leave the user's colours set");
    } else {
        std::size_t limit = std::max<std::size_t>(model.line.maxLength + 1, longestHistoryLine());
        if (result != "_ESC_" && result.size() > limit) fail("editLine returned a text longer than its limit");
        if (result != Text(model.result))
            fail("editLine returned \"" + cp437Bytes(result) + "\", the model \"" + model.result + "\"");
    }
    if (insertMode != model.insertMode) fail("insertMode differs from the model");
    if (historyPosition != model.historyPosition) fail("historyPosition differs from the model");
    if (testBeepCount() != model.beeps) fail("beeped " + std::to_string(testBeepCount()) + " times, the model " +
                                             std::to_string(model.beeps));
    setTestIdleHook(nullptr);
    return 0;
}
