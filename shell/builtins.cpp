// The built-in step that every queued line passes before it may run: the
// shell's own words and switches, the settings display, the question before a
// deleting line, and the hand-over of lines with "!" to BANGRUN.
#include <cstdlib>

#include "entry/entry.h"
#include "shell/shell.h"

namespace {

bool isWord(const Text& first, const Text& second) {
    return upperCommand == first || upperCommand == second;
}

// Turns a switch over and says its new value where the last output ended.
void flipSwitch(std::int16_t& value, const Text& message) {
    value = static_cast<std::int16_t>(std::abs(value - 1));
    passOn = 0;
    writeText(onOffText(message, value));
    newLine();
}

}  // namespace

void handleBuiltins() {
    // Every test is made in turn, whatever the earlier ones did; only an exit
    // word cuts the step short.
    if (isWord("?", "HELP")) currentCommand = "zhelp";
    if (upperCommand == "CLS") {
        setColours(ShellSettings.foreground, ShellSettings.background);
        clearScreen();
        passOn = 0;
    }
    if (isWord("/P", "/PATH")) flipSwitch(ShellSettings.pathDisplay, "Path Display is now ");
    if (isWord("/D", "/DEL")) flipSwitch(ShellSettings.deleteConfirm, "Delete Checking is now ");
    if (isWord("DOFF", "DEXIT") || isWord("/X", "/EXIT")) leaveShell();
    if (isWord("/S", "/SET")) {
        showSettings();
        passOn = 0;
    }
    if (isWord("/C", "/CLS")) flipSwitch(ShellSettings.autoClear, "Auto Clear Screen is now ");
    if (isWord("/T", "/TIME")) flipSwitch(ShellSettings.dateTime, "Date and Time is now ");

    if (ShellSettings.deleteConfirm == 1 && findText(1, upperCommand, "DEL ") > 0) {
        moveCursor(screenRows - 1, 1);
        newLine();
        writeText("Are you sure? (Y/N) ");
        // Anything but a lone Y, an empty answer and Esc included, refuses.
        // The answer is typed: pasted text (a line after this one, or a Y)
        // waits for the next prompt, none of it taken for the answer.
        typedKeysOnly(true);
        Text answer = editLine("N", 1, 1);
        typedKeysOnly(false);
        if (upperCase(answer) != "Y") passOn = 0;
    }

    if (passOn == 1 && findText(1, currentCommand, "!") > 0 && findText(1, upperCommand, "BANGRUN") == 0)
        currentCommand = "BANGRUN " + currentCommand;
}

void showSettings() {
    moveCursor(screenRows - 1, 1);
    newLine();
    writeText("Current Settings:");
    newLine();
    newLine();
    writeText(onOffText("  Path Display - ", ShellSettings.pathDisplay));
    newLine();
    writeText(onOffText("  Auto ClrScrn - ", ShellSettings.autoClear));
    newLine();
    writeText(onOffText("  Date & Time  - ", ShellSettings.dateTime));
    newLine();
    writeText(onOffText("  Del Confirm  - ", ShellSettings.deleteConfirm));
    newLine();
    // The label has no trailing space: writeNumber brings its own sign position.
    writeText("  Screen Color -");
    writeNumber(ShellSettings.foreground);
    writeNumber(ShellSettings.background);
    newLine();
    newLine();
}

Text onOffText(const Text& label, int value) { return label + (value == 0 ? "OFF" : "ON"); }
