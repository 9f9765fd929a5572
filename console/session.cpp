// The interpreter's session, kept above the system side: the system reports
// what a line handed back, the console reads it and keeps the state, and
// hands it to the next start.
#include "console/session.h"

#include <utility>

#include "console/handback.h"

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
    session.environmentKnown = true;
    session.environment = std::move(back.environment);
    session.fileMask = back.fileMask;
    session.aliasDefinitions = std::move(back.aliasDefinitions);
}
