// zerak's entry point: the command-line options answered first (--screen
// pins the console's size), then the console taken over and the shell run
// until an exit word.
#include <cstdio>

#include "options/options.h"
#include "shell/shell.h"

namespace {

// These stay nullptr unless parseOptions stores a value through the addresses in the table below,
// so a null test tells whether the option was given.
const char* screenOption = nullptr;
const char* clipboardOption = nullptr;
const char* historyOption = nullptr;

// The order here is the order in the usage line and in --help.
const ValueOption zerakOptions[] = {
    {"--screen", "COLSxROWS", "a console of this size, top left (from 40x10)", &screenOption},
    {"--history", "FILE", "keep the lines run in FILE between runs (or ZERAK_HISTORY)", &historyOption},
    {"--clipboard", nullptr, "let commands set the terminal's clipboard (or ZERAK_CLIPBOARD=1)", &clipboardOption},
};

const ProgramDescription zerakProgram = {
    "zerak",
    "An interactive command shell for the PC text screen, run in this terminal.",
    "Started without options, zerak takes over the terminal: type HELP there for\n"
    "the keys and switches, /X to leave. The console is as big as the terminal\n"
    "unless --screen names its size (80x25 is the classic screen).\n"
    "\n"
    "Keys of the line: Left, Right, Home, End, Backspace, Del, Ins (insert or\n"
    "overwrite), Up, Down and F3 (the last 50 lines), Esc (erase; abandon), Enter.\n"
    "Tab and Shift-Tab complete a file, folder or program name; F8 recalls a line\n"
    "starting with what is typed, PgUp and PgDn the oldest and newest, F7 lists\n"
    "the history, Ctrl-R searches it; Ctrl-A and Ctrl-E go to the start and end,\n"
    "Ctrl-Left, Ctrl-Right, Alt-B and Alt-F a word left and right; Ctrl-W and\n"
    "Alt-Backspace delete the word before, Alt-D the word after, Ctrl-U and Ctrl-K\n"
    "to the start and to the end; Ctrl-Z and Ctrl-_ undo. The manual is zerak(1).",
    zerakOptions,
    sizeof zerakOptions / sizeof zerakOptions[0],
};

// "COLSxROWS" within the console's bounds, or false.
bool parseScreenSize(const char* text, int& rows, int& columns) {
    // Catches anything after the second number: "80x25" converts two items and passes, "80x25x"
    // converts three and is refused.
    char end = 0;
    // The text gives columns first, while the parameters take rows first. Both may have been
    // written even when the result is false.
    if (std::sscanf(text, "%dx%d%c", &columns, &rows, &end) != 2) return false;
    return rows >= minimumScreenRows && rows <= maximumScreenRows && columns >= minimumScreenColumns &&
           columns <= maximumScreenColumns;
}

}  // namespace

// Every check that can end in a usage error comes before openHostConsole, so the message appears
// on a terminal not yet taken over.
int main(int argc, char** argv) {
    int status = parseOptions(argc, argv, zerakProgram);
    if (status != keepRunning) return status;
    if (screenOption) {
        int rows = 0, columns = 0;
        if (!parseScreenSize(screenOption, rows, columns)) {
            char message[160];
            // At most 40 characters of the user's text are quoted, which keeps a long value from
            // crowding the message.
            std::snprintf(message, sizeof message,
                          "--screen takes COLSxROWS from %dx%d to %dx%d, not '%.40s'", minimumScreenColumns,
                          minimumScreenRows, maximumScreenColumns, maximumScreenRows, screenOption);
            return reportUsageError(zerakProgram, message);
        }
        pinScreenSize(rows, columns);
    }
    if (historyOption) {
        // "--history=" passes parseOptions with an empty value, so it is refused here.
        if (historyOption[0] == '\0') return reportUsageError(zerakProgram, "--history takes a file name");
        // Set before runShell, whose start-up hands the name to startHistoryFile. The pointer into
        // argv stays valid while main runs.
        historyFileName = historyOption;
    }
    // Only the presence of the switch counts; its stored "on" is not read.
    if (clipboardOption) passClipboardWrites(true);
    openHostConsole();
    // The shell's loop has no way out of its own: an exit word ends the program through
    // leaveShell, so no status is returned here.
    runShell();
}
