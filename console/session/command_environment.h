// The environment every start of the interpreter gets, made from zerak's own
// and the session the lines before handed back: which variables pass, which
// each run gets afresh, zerak's folder on the path, the terminal type. Pure:
// the backend only turns the finished list into the system's form.
#pragma once

#include <string>
#include <vector>

#include "console/system/system.h"

// The terminal type a command's terminal claims: what the console emulates.
constexpr const char* commandTerminalType = "xterm-256color";

// Whether NAME=value names the variable.
bool namesVariable(const char* variable, const char* name);
// Whether NAME=value names a variable of one run (zcmd/protocol.h).
bool isOneRunVariable(const char* variable);
// The interpreter's environment: the session's, the variables of one run and
// those no shell can hold from zerak's own (own: NAME=value each, ending in a
// null pointer; all of it until a line has handed the state back);
// zeraksFolder joins PATH; startColumn: where the command's output starts on
// its row.
std::vector<std::string> commandEnvironment(const char* const* own, const InterpreterSession& session,
                                            const std::string& zeraksFolder, int startColumn);

// Whether a start can take the session's environment and aliases besides
// zerak's own variables of one run: each variable, and all of them, within
// the limits, with room kept for what zerak adds to every run and the line.
bool sessionFitsStart(const char* const* own, const InterpreterSession& session, const StartLimits& limits);
