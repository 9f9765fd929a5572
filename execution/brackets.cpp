// Running one command line: it is recorded in the history, then its first
// bracket group is expanded into one command per parameter, and each command
// is echoed on the status row (the last but one) and run through the command
// interpreter in turn. Brackets and commas inside quotes are the
// interpreter's, not a group's.
#include "entry/entry.h"
#include "execution/execution.h"

namespace {

// The echo stands alone on the status row with a blank row above it, and the
// command's output starts on the fresh status row below it.
void echoAndRun(const Text& command) {
    moveCursor(screenRows - 1, 1);
    newLine();
    moveCursor(screenRows - 1, 1);
    writeText(command);
    newLine();
    runCommand(command);
}

// The first position at or after start that holds one of the characters and
// stands outside quotes, 0 when there is none. On POSIX, quoting is how a
// pattern is written ('[0-9]', "*.[ch]", \[): a quoted or escaped character
// is the interpreter's, with the quotes and backslashes that protect it. The
// rules are the shell's: a backslash outside single quotes protects the
// character after it; single quotes protect all up to the next; double
// quotes all up to the next one not escaped. A quote left open protects the
// rest of the line.
int findUnquoted(int start, const Text& line, const Text& characterSet) {
    enum class Quote { None, Single, Double };
    Quote quote = Quote::None;
    bool escaped = false;
    int length = textLength(line);
    for (int position = 1; position <= length; ++position) {
        Text character = midPart(line, position, 1);
        int code = charCode(character);
        bool unquoted = quote == Quote::None && !escaped;
        if (escaped) {
            escaped = false;
        } else if (quote != Quote::Single && code == '\\') {
            escaped = true;
        } else if (quote == Quote::None && (code == '\'' || code == '"')) {
            quote = code == '\'' ? Quote::Single : Quote::Double;
        } else if ((quote == Quote::Single && code == '\'') || (quote == Quote::Double && code == '"')) {
            quote = Quote::None;
        }
        if (unquoted && position >= start && findText(1, characterSet, character) > 0) return position;
    }
    return 0;
}

}  // namespace

void expandBrackets(Text line) {
    int opening = findUnquoted(1, line, "[");
    if (opening == 0) {
        echoAndRun(line);
        return;
    }
    // The closing bracket is searched from the start of the line, so a "]"
    // before the "[" makes the line run nothing rather than skipping ahead.
    int closing = findUnquoted(1, line, "]");
    Text prefix = leftPart(line, opening - 1);
    Text suffix;
    if (closing > opening && closing < textLength(line)) {
        suffix = midPart(line, closing + 1);
    }

    int scan = opening;
    while (true) {
        int p = findUnquoted(scan, line, "[,");
        if (p == 0 || p >= closing) break;
        // A "[" inside the group is not looked for here, so it stays part of
        // a parameter; the "]" at the closing position always ends the search.
        int q = findUnquoted(p + 1, line, ",]");
        Text parameter = midPart(line, p + 1, q - p - 1);
        echoAndRun(prefix + parameter + suffix);
        scan = q;
    }
}

void runCommandLine(const Text& line) {
    // Recorded before anything runs, even when no command comes of it, so
    // that a mistyped group can be recalled and mended.
    addToHistory(line);
    moveCursor(screenRows - 1, 1);
    newLine();
    expandBrackets(line);
}
