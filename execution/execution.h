// Command execution: the first bracket group of a line expanded into one
// command per parameter, each echoed on the status row (the last but one)
// and run through runCommand.
#pragma once

#include "console/console.h"

void runCommandLine(const Text& line);
void expandBrackets(Text line);
