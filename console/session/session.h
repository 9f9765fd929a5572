// The session the console keeps from one line to the next: what the lines
// before handed back (environment, file mode mask, aliases), given to every
// start of the interpreter.
#pragma once

#include <string>

#include "console/system/system.h"

const InterpreterSession& interpreterSession();
// Takes on what a line handed back: the folder at once, the state for the
// lines after it. A report that is not whole changes nothing.
void takeHandedBack(const std::string& report);
// Back to zerak's own state, as at the start (for the in-memory console).
void forgetInterpreterSession();
