// Zerak's main program: the start-up values and the banner, the main loop
// with its status line and prompt bar, the steps applied to each entered
// line, the colour capture, and the way out.
#include "entry/entry.h"
#include "execution/execution.h"
#include "shell/shell.h"

ShellSettingsTable ShellSettings;
std::int16_t lastEntryCount;
Text currentCommand;
Text upperCommand;
std::int16_t passOn;
std::int16_t pauseAfter;
const char* historyFileName = nullptr;

namespace {

// CP437 codes of the box and prompt characters.
const Text doubleDownRight = "\xC9";      // ╔
const Text doubleHorizontal = "\xCD";     // ═
const Text downSingleLeftDouble = "\xB8"; // ╕
const Text doubleVertical = "\xBA";       // ║
const Text singleVertical = "\xB3";       // │
const Text upDoubleRightSingle = "\xD3";  // ╙
const Text singleHorizontal = "\xC4";     // ─
const Text singleUpLeft = "\xD9";         // ┘

const Text promptBar = "\xCD\xCD> ";  // "══> "

// The three notice texts inside the banner box, 62 columns each.
const Text bannerNotices[3] = {
    " Zerak - a command shell for the PC text screen",
    " Brackets, queued lines, history of 50 and switches: see HELP",
    " Free to use and to pass on; it comes with no warranty.",
};

Text repeated(const Text& character, int count) {
    Text result;
    for (int i = 0; i < count; ++i) result += character;
    return result;
}

Text bannerNotice(int index) {
    const Text& notice = bannerNotices[index];
    return notice + spaces(62 - textLength(notice));
}

// A row of the banner, 80 columns wide: cut at the right edge of a narrower
// screen rather than wrapped; on a wider one the line ends after it, as the
// wrap at the edge ends it on an 80-column screen.
void writeBannerRow(const Text& row) {
    writeText(leftPart(row, screenColumns));
    if (textLength(row) < screenColumns) newLine();
}

void startUp() {
    hideKeyLine();
    historyCount = 0;
    historyPosition = 1;
    lastEntryCount = 1;
    insertMode = 0;
    ShellSettings.deleteConfirm = 1;
    ShellSettings.pathDisplay = 1;
    ShellSettings.autoClear = 0;
    captureColours();
    ShellSettings.dateTime = 1;
    moveCursor(screenRows - 1, 1);
    newLine();
    setColours(0, 7);
    showBanner();
    setColours(ShellSettings.foreground, ShellSettings.background);
    newLine();
    writeText("Type HELP [ENTER] for help.");
    newLine();
    startHistoryFile(historyFileName, true);
    newLine();
}

void drawStatusLine() {
    moveCursor(screenRows - 1, 1);
    newLine();
    writeStatusLine();
}

void drawPromptBar() {
    setColours(0, 7);
    moveCursor(screenRows, 1);
    writeText(spaces(screenColumns));
    moveCursor(screenRows, 1);
    writeText(promptBar);
}

// Runs one queued line; returns 0 when Esc abandoned the rest of the entry.
int processLine(int slot) {
    currentCommand = CommandQueue[slot];
    passOn = 1;
    upperCommand = upperCase(currentCommand);
    if (rightPart(upperCommand, 8) == pauseMarker) {
        pauseAfter = 1;
        upperCommand = leftPart(upperCommand, textLength(upperCommand) - 8);
        currentCommand = leftPart(currentCommand, textLength(currentCommand) - 8);
    }
    handleBuiltins();
    if (passOn == 1) runCommandLine(currentCommand);
    // The key check takes typed keys only: pasted text waits for the next
    // prompt, none of it eaten here.
    typedKeysOnly(true);
    int abandon = 0;
    if (pauseAfter == 1) {
        moveCursor(screenRows - 1, 1);
        newLine();
        writeText("* PRESS ANY KEY *");
        newLine();
        KeyCode key = readKeyWithClock();
        while (key == keyScreenResized) key = readKeyWithClock();  // the pause goes on at any size
        if (key == keyEsc) abandon = 1;
    } else if (keyWaiting()) {
        if (readKeyWithClock() == keyEsc) abandon = 1;
    }
    typedKeysOnly(false);
    pauseAfter = 0;
    if (abandon == 1) return 0;
    captureColours();
    return 1;
}

}  // namespace

void showBanner() {
    writeBannerRow(spaces(16) + doubleDownRight + repeated(doubleHorizontal, 62) + downSingleLeftDouble);
    writeBannerRow(" Zerak 2.31" + spaces(5) + doubleVertical + bannerNotice(0) + singleVertical);
    writeBannerRow(spaces(16) + doubleVertical + bannerNotice(1) + singleVertical);
    writeBannerRow(spaces(16) + doubleVertical + bannerNotice(2) + singleVertical);
    writeBannerRow(spaces(16) + upDoubleRightSingle + repeated(singleHorizontal, 62) + singleUpLeft);
}

void captureColours() {
    int attribute = readColoursAttribute();
    ShellSettings.background = static_cast<std::int16_t>(attribute / 16);
    ShellSettings.foreground = static_cast<std::int16_t>(attribute - 16 * ShellSettings.background);
    setColours(ShellSettings.foreground, ShellSettings.background);
}

void leaveShell() {
    moveCursor(screenRows, 1);
    writeText(spaces(screenColumns));
    newLine();
    writeText("Zerak Removed --- Back in DOS.");
    newLine();
    newLine();
    endProgram();
}

void runShell() {
    startUp();
    for (;;) {
        setColours(ShellSettings.foreground, ShellSettings.background);
        if (lastEntryCount > 0) {
            if (ShellSettings.autoClear == 1) clearScreen();
            setColours(0, 7);
            if (ShellSettings.pathDisplay == 1 || ShellSettings.dateTime == 1) drawStatusLine();
        }
        drawPromptBar();
        readCurrentFolderAhead();
        liveClock = ShellSettings.dateTime;
        lastEntryCount = static_cast<std::int16_t>(enterCommands());
        if (lastEntryCount > 0) {
            setColours(ShellSettings.foreground, ShellSettings.background);
            markEntryRuns();
            int count = lastEntryCount;
            for (int slot = 1; slot <= count; ++slot)
                if (processLine(slot) == 0) break;
        }
        markEntryEnds();
    }
}
