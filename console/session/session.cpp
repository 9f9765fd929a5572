// The interpreter's session, kept above the system side: the system reports
// what a line handed back, the console reads it and keeps the state, and
// hands it to the next start.
#include "console/session/session.h"

#include <utility>

#include "console/session/command_environment.h"
#include "console/session/handback.h"

namespace {

InterpreterSession session;

}  // namespace

const InterpreterSession& interpreterSession() { return session; }

void forgetInterpreterSession() { session = InterpreterSession(); }

void takeHandedBack(const std::string& report) {
    HandedBack back;
    if (!readHandedBack(report, back)) return;
    if (back.hasFolder) changeFolder(back.folder, back.previousFolder);
    if (!back.hasState) return;
    InterpreterSession next;
    next.environmentKnown = true;
    next.environment = std::move(back.environment);
    next.fileMask = back.fileMask;
    next.aliasDefinitions = std::move(back.aliasDefinitions);
    // A shell holds a variable larger than a program can be started with;
    // carried, it would stop every later line from starting at all.
    if (!sessionFitsStart(ownEnvironment(), next, startLimits())) return;
    session = std::move(next);
}
