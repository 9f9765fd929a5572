// Parsing of zerak's and zhelp's command line: --help, --version and the value
// options of a program's table. It only writes to standard output or standard
// error and never looks at the terminal, so it runs before the console opens.
#include "options/options.h"

#include <cstdio>
#include <cstring>

#ifndef ZERAK_VERSION
#error "the build names the version in ZERAK_VERSION"
#endif

namespace {

// The stream is a parameter because --help prints this line on standard output and a usage error
// prints it on standard error. A table entry with a valueName shows as " [--screen COLSxROWS]", a
// switch as " [--clipboard]". With a count of 0 the table pointer is never read, so it may be
// nullptr.
void printUsageLine(std::FILE* stream, const ProgramDescription& program) {
    std::fprintf(stream, "Usage: %s [--help] [--version]", program.name);
    for (int i = 0; i < program.valueOptionCount; ++i)
        if (program.valueOptions[i].valueName)
            std::fprintf(stream, " [%s %s]", program.valueOptions[i].name, program.valueOptions[i].valueName);
        else
            std::fprintf(stream, " [%s]", program.valueOptions[i].name);
    std::fputc('\n', stream);
}

// Standard output may be a closed pipe or a full disk: then the answer was
// not given, and the exit status says so.
int finishOutput() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1; }

// Returns an exit status, 0 or 1, never keepRunning, so the caller ends without opening the
// console.
int printHelp(const ProgramDescription& program) {
    printUsageLine(stdout, program);
    std::printf("%s\n\n", program.summary);
    std::printf("  %-22s%s\n", "--help", "print this help and exit");
    std::printf("  %-22s%s\n", "--version", "print the version and exit");
    for (int i = 0; i < program.valueOptionCount; ++i) {
        const ValueOption& option = program.valueOptions[i];
        char both[64];
        // Name and value name are joined first so that the padding covers both: "--screen
        // COLSxROWS" is 18 characters and gets 4 blanks to fill the column of 22.
        std::snprintf(both, sizeof both, "%s%s%s", option.name, option.valueName ? " " : "",
                      option.valueName ? option.valueName : "");
        std::printf("  %-22s%s\n", both, option.summary);
    }
    if (program.moreHelp) std::printf("\n%s\n", program.moreHelp);
    return finishOutput();
}

int printVersion(const ProgramDescription& program) {
    std::printf("%s %s\nFree to use and to pass on; it comes with no warranty.\n", program.name, ZERAK_VERSION);
    return finishOutput();
}

// The word may run on past the name, as in "--screen=80x25" with a nameLength of 8. Comparing
// lengths first makes the match exact, so "--scr" does not find "--screen". The result points into
// the program's own table.
const ValueOption* findValueOption(const ProgramDescription& program, const char* word, size_t nameLength) {
    for (int i = 0; i < program.valueOptionCount; ++i) {
        const ValueOption& option = program.valueOptions[i];
        if (std::strlen(option.name) == nameLength && std::strncmp(option.name, word, nameLength) == 0)
            return &option;
    }
    return nullptr;
}

}  // namespace

int reportUsageError(const ProgramDescription& program, const char* message) {
    std::fprintf(stderr, "%s: %s\n", program.name, message);
    printUsageLine(stderr, program);
    std::fprintf(stderr, "Try '%s --help' for more.\n", program.name);
    return 2;
}

// Words are taken left to right, and the first help, version or error ends the parsing; values
// stored before it stay set. An option given twice keeps its last value.
int parseOptions(int argc, char** argv, const ProgramDescription& program) {
    char message[256];
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--") == 0) break;
        if (word[0] != '-' || word[1] == '\0') continue;  // not an option: ignored as always
        // The first "=" splits the word, so "--history=a=b" gives the value "a=b".
        const char* equals = std::strchr(word, '=');
        size_t nameLength = equals ? static_cast<size_t>(equals - word) : std::strlen(word);
        bool isHelp = nameLength == 6 && std::strncmp(word, "--help", 6) == 0;
        bool isVersion = nameLength == 9 && std::strncmp(word, "--version", 9) == 0;
        if ((isHelp || isVersion) && equals) {
            std::snprintf(message, sizeof message, "%s takes no value", isHelp ? "--help" : "--version");
            return reportUsageError(program, message);
        }
        if (isHelp) return printHelp(program);
        if (isVersion) return printVersion(program);
        // Names in the table begin with two dashes, so a word like "-x" goes straight to the
        // unknown-option error.
        const ValueOption* option = word[1] == '-' ? findValueOption(program, word, nameLength) : nullptr;
        if (!option) {
            std::snprintf(message, sizeof message, "unknown option '%.*s'", static_cast<int>(nameLength), word);
            return reportUsageError(program, message);
        }
        // A value after "=" may be empty, and the program must check for that. Without "=", the
        // next word is taken whatever it looks like: "--screen --help" stores "--help" as the
        // size. Values are pointers into argv, not copies.
        if (!option->valueName) {
            if (equals) {
                std::snprintf(message, sizeof message, "%s takes no value", option->name);
                return reportUsageError(program, message);
            }
            *option->value = "on";
        } else if (equals) {
            *option->value = equals + 1;
        } else if (i + 1 < argc) {
            *option->value = argv[++i];
        } else {
            std::snprintf(message, sizeof message, "%s needs a value: %s", option->name, option->valueName);
            return reportUsageError(program, message);
        }
    }
    return keepRunning;
}
