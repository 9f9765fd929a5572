// What the console tells the host terminal besides the screen, kept in one
// place: the form the terminal takes, the folder last reported, the title,
// whether an entry's commands run, and whether a command may set the
// clipboard. The emulation passes a command's title and clipboard writes here.
#pragma once

#include <string>

// At the start: the terminal's title pushed, the folder reported, the
// prompt's title set.
void startHostReports();
// Before and after one command of the interpreter: while an entry's commands
// run, the title is the command's line; after it, a new folder is reported.
void hostReportsCommandStarts(const std::string& lineUtf8);
void hostReportsCommandEnded(int status);
// A running command set its title (OSC 0 or 2) or wrote the clipboard (the
// string of an OSC 52 after "52;").
void commandSetsTitle(const std::string& title);
void commandWritesClipboard(const std::string& request);
