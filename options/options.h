// The command-line options of zerak and zhelp: --help and --version for both,
// and a fixed table of a program's own options, each of which stores its
// value in a program-wide text for the program to check after parsing.
#pragma once

// One option that takes a value, given as "--name VALUE" or "--name=VALUE";
// or, with no valueName, a switch given as "--name" alone.
struct ValueOption {
    const char* name;        // with its dashes: "--name"
    const char* valueName;   // how --help names the value; nullptr: it takes none
    const char* summary;     // the rest of its --help line
    const char** value;      // set to the value given ("on" for a switch); untouched when absent
};

struct ProgramDescription {
    const char* name;                // as the user types it
    const char* summary;             // one line on what the program does
    const char* moreHelp;            // a closing paragraph of --help, or nullptr
    const ValueOption* valueOptions; // the program's own options, or nullptr
    int valueOptionCount;
};

// What parseOptions found: go on and run, or end now with this exit status.
constexpr int keepRunning = -1;

// Reads argv: answers --help and --version on standard output (status 0) and
// an unknown option or a missing value with a short usage on standard error
// (status 2); fills the value options. Words that do not begin with "-", and
// all words after "--", are left alone, as the programs have always ignored
// them. The terminal is never touched.
int parseOptions(int argc, char** argv, const ProgramDescription& program);

// For a value the program finds wrong after parsing: the message and the
// short usage on standard error. Returns 2, the status to end with.
int reportUsageError(const ProgramDescription& program, const char* message);
