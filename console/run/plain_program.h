// Whether a line the bundled zcmd would only hand on to a program is started
// as that program instead (one start a line instead of two): the same words
// and the program found on the run's PATH, as zcmd finds it
// (zcmd/plain_line.h), the file checks the system's.
#pragma once

#include <string>
#include <vector>

// The program and its words for the line, in the environment the run gets;
// false when the line is zcmd's to run (a bare cd, a way out, anything but
// plain words naming a program on PATH).
bool findPlainProgram(const std::string& line, const std::vector<std::string>& environment, std::string& program,
                      std::vector<std::string>& words);
