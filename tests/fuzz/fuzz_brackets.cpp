// Fuzz target for bracket expansion: any line through runCommandLine, with
// the commands that reach the interpreter recorded. They must be exactly
// prefix + parameter + suffix of the line, in order, each echoed on its own
// row; brackets and commas inside quotes or after a backslash shape nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "execution/execution.h"

namespace {

std::vector<std::string> commandsRun;
std::string echoFault;

void printBytes(const char* label, const std::string& text) {
    std::fprintf(stderr, "%s (%zu):", label, text.size());
    for (unsigned char c : text) std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, "\n");
}

// At the moment a command runs, its echo stands alone on row 23 (the row
// above the one the command starts on) and row 24 is blank. Checked for
// commands that fit on one row, which no wrapping rule touches.
void recordCommand(const Text& commandLine) {
    commandsRun.push_back(cp437Bytes(commandLine));
    if (!echoFault.empty()) return;
    if (cursorRow() != 24 || cursorColumn() != 1) echoFault = "the command does not start at row 24, column 1";
    if (screenRowText(24) != spaces(80)) echoFault = "row 24 is not blank when the command starts";
    if (commandLine.size() < 80 && screenRowText(23) != commandLine + spaces(80 - textLength(commandLine)))
        echoFault = "row 23 does not hold the echo of the command";
}

// Which bytes of the line stand outside quotes and escapes, by the shell's
// rules; only brackets and commas there shape a group.
std::vector<bool> unquotedBytes(const std::string& line) {
    std::vector<bool> unquoted(line.size(), false);
    char quote = 0;
    bool escaped = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (escaped) {
            escaped = false;
        } else if (quote == '\'') {
            if (c == '\'') quote = 0;
        } else if (c == '\\') {
            escaped = true;
        } else if (quote == '"') {
            if (c == '"') quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else {
            unquoted[i] = true;
        }
    }
    return unquoted;
}

std::size_t findUnquoted(const std::string& line, const std::vector<bool>& unquoted, char wanted,
                         std::size_t from = 0) {
    for (std::size_t i = from; i < line.size(); ++i)
        if (unquoted[i] && line[i] == wanted) return i;
    return std::string::npos;
}

// The commands as the line defines them, worked out from the line alone.
std::vector<std::string> expectedCommands(const std::string& line) {
    std::vector<bool> unquoted = unquotedBytes(line);
    std::size_t opening = findUnquoted(line, unquoted, '[');
    if (opening == std::string::npos) return {line};
    std::size_t closing = findUnquoted(line, unquoted, ']');
    if (closing == std::string::npos || closing < opening) return {};
    std::string prefix = line.substr(0, opening);
    std::string suffix = line.substr(closing + 1);
    std::vector<std::string> commands;
    std::size_t start = opening + 1;
    for (;;) {
        std::size_t comma = findUnquoted(line, unquoted, ',', start);
        if (comma > closing) comma = closing;
        commands.push_back(prefix + line.substr(start, comma - start) + suffix);
        if (comma == closing) break;
        start = comma + 1;
    }
    return commands;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    openMemoryConsole();
    setTestCommandRunner(recordCommand);
    commandsRun.clear();
    echoFault.clear();

    runCommandLine(Text(line));

    std::vector<std::string> expected = expectedCommands(line);
    bool same = expected.size() == commandsRun.size();
    for (std::size_t i = 0; same && i < expected.size(); ++i)
        same = commandsRun[i] == expected[i];
    if (!same) {
        printBytes("line", line);
        for (const std::string& command : expected) printBytes("expected", command);
        for (const std::string& command : commandsRun) printBytes("ran", command);
        std::fprintf(stderr, "fuzz_brackets: the commands run are not the line's expansion\n");
        std::abort();
    }
    if (!echoFault.empty()) {
        printBytes("line", line);
        std::fprintf(stderr, "fuzz_brackets: %s\n", echoFault.c_str());
        std::abort();
    }
    if (historyCount < 1 || CommandHistory[historyCount] != Text(line)) {
        printBytes("line", line);
        std::fprintf(stderr, "fuzz_brackets: the line is not the newest in the history\n");
        std::abort();
    }
    return 0;
}
