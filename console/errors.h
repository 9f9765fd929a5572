// The error numbers the console layer reports through failWithError, each
// named once; the numbers themselves are what the programs show the user.
#pragma once

constexpr int errorBadArgument = 5;    // an argument out of its range
constexpr int errorOutOfMemory = 7;    // no memory (or arguments too long) to start a command
constexpr int errorInternal = 51;      // the interpreter could not be started for another reason
constexpr int errorFileNotFound = 53;  // no interpreter where COMSPEC points
constexpr int errorTooManyFiles = 67;  // no descriptor or pseudo-terminal left
constexpr int errorAccessDenied = 75;  // the interpreter may not be run
constexpr int errorPathNotFound = 76;  // a folder on COMSPEC's path is missing
