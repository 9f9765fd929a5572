// The report in which the interpreter hands back what a line ended with (the
// sections of zcmd/protocol.h), read into its parts. Pure: bytes in, parts out.
#pragma once

#include <string>
#include <vector>

struct HandedBack {
    bool hasFolder = false;  // the folder section names a folder
    std::string folder, previousFolder;
    bool hasState = false;  // the state's sections came, every line of them read
    int fileMask = 0;
    std::vector<std::string> environment;  // NAME=value, the variables of one run left out
    std::string aliasDefinitions;          // as the aliases variable hands them to zcmd
};

// Reads a report; false, with nothing taken, when it is not whole: its
// sections cut short or too many, a state section that does not read. A
// whole report's folder that names none (a line that ended in a removed
// folder) only leaves hasFolder false.
bool readHandedBack(const std::string& report, HandedBack& back);

// Whether NAME=value (or NAME) names a variable that belongs to one run.
bool belongsToOneRun(const std::string& variable);
