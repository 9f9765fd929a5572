// Tests of Tab completion over the in-memory console's folders: the common
// part, cycling both ways, quoting, folders and "~", programs on PATH and
// built-in words as a first word, hidden names, no match and a slow folder.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys/cp437.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "tests/unit/key_script.h"

namespace {

struct CompletionCase {
    const char* name;
    Text script;  // Enter is added
    Text expected;
    int beeps;
};

const CompletionCase completionCases[] = {
    // The first Tab: the first match where the matches share no more than typed.
    {"first match", "cat re{Tab}", "cat readme", 0},
    {"further Tabs cycle in order", "cat re{Tab}{Tab}", "cat report.txt", 0},
    {"a folder gets a slash", "cat re{Tab}{Tab}{Tab}", "cat results/", 0},
    {"the cycle wraps", "cat re{Tab}{Tab}{Tab}{Tab}", "cat readme", 0},
    {"Shift-Tab goes back", "cat re{Tab}{Tab}{S-Tab}", "cat readme", 0},
    {"Shift-Tab from the first goes to the last", "cat re{Tab}{S-Tab}", "cat results/", 0},
    {"another key keeps the match", "cat re{Tab}{Tab}x", "cat report.txtx", 0},
    {"and the next Tab starts afresh, in the folder", "cat res{Tab}{Tab}", "cat results/june.csv", 0},
    // The common part first, then the matches.
    {"the common part", "cat al{Tab}", "cat alpha", 0},
    {"then the first match", "cat al{Tab}{Tab}", "cat alpha1", 0},
    {"then the next", "cat al{Tab}{Tab}{Tab}", "cat alpha2", 0},
    {"one match goes in whole", "cat rep{Tab}", "cat report.txt", 0},
    {"one folder with its slash", "cd res{Tab}", "cd results/", 0},
    {"in the middle of the line", "cat rep zz{Left}{Left}{Left}{Tab}", "cat report.txt zz", 0},
    {"undo takes it back", "cat rep{Tab}{C-Z}", "cat rep", 0},
    // Quoting: what the interpreter reads is exactly the name.
    {"a space is quoted", "cat my{Tab}", "cat 'my file.txt'", 0},
    {"a quote in a name", "cat it{Tab}", "cat 'it'\\''s'", 0},
    {"a dollar and a star", "cat pr{Tab}", "cat 'price$*.txt'", 0},
    {"a comma, which would end zerak's line", "cat ta{Tab}", "cat 'tail,'", 0},
    {"an open quote is taken up", "cat 'my f{Tab}", "cat 'my file.txt'", 0},
    {"a backslash is taken up", "cat my\\ f{Tab}", "cat 'my file.txt'", 0},
    {"a quoted folder", "cd Pro{Tab}", "cd 'Program Files'/", 0},
    {"inside a quoted folder", "cat 'Program Files'/re{Tab}", "cat 'Program Files/readme.txt'", 0},
    // Folders, absolute paths and the home folder.
    {"inside a folder", "cat results/j{Tab}", "cat results/june.csv", 0},
    {"an absolute path", "cat /etc/pass{Tab}", "cat /etc/passwd", 0},
    {"the home folder", "cd ~/do{Tab}", "cd ~/documents/", 0},
    {"a lone tilde", "cd ~{Tab}{Tab}", "cd ~/documents/", 0},
    {"the home folder quoted after it", "cat ~/no{Tab}", "cat ~/'notes 2026.txt'", 0},
    // Hidden names only when the word starts with ".".
    {"hidden names left out", "cat .{Tab}", "cat .profile", 0},
    {"no hidden name without a dot", "cat pro{Tab}", "cat pro", 1},
    // A command's first word: programs on PATH and built-in words.
    {"a program", "mak{Tab}", "make", 0},
    {"programs cycle", "mak{Tab}{Tab}{Tab}", "makeinfo", 0},
    {"after a semicolon", "ls; mak{Tab}", "ls; make", 0},
    {"after a pipe", "ls | gr{Tab}", "ls | grep", 0},
    {"a built-in word", "hel{Tab}", "help", 0},
    {"a built-in switch in capitals", "/EX{Tab}", "/EXIT", 0},
    {"a path as a first word", "./scr{Tab}", "./script.sh", 0},
    {"not a program after the first word", "cat mak{Tab}", "cat mak", 1},
    // What completion puts in keeps to the field's limit, as typing does.
    {"no further than the field", "echo " + Text(55, 'x') + " results/j{Tab}", "echo " + Text(55, 'x') + " results/j", 1},
    {"up to the field's limit", "echo " + Text(45, 'x') + " results/j{Tab}", "echo " + Text(45, 'x') + " results/june.csv", 0},
    // Nothing to say.
    {"no match beeps", "cat zz{Tab}", "cat zz", 1},
    {"a folder that cannot be read beeps", "cat nowhere/a{Tab}", "cat nowhere/a", 1},
    {"a folder too slow beeps at once", "cat slow/a{Tab}", "cat slow/a", 1},
};

void PrintTo(const CompletionCase& c, std::ostream* out) { *out << c.name; }

class CompletionTest : public ::testing::TestWithParam<CompletionCase> {
protected:
    void SetUp() override {
        openMemoryConsole();
        insertMode = 1;
        liveClock = 0;
        forgetTestFolders();
        setTestFolder(".", {{"readme", false}, {"report.txt", false}, {"results", true}, {"alpha1", false},
                            {"alpha2", false}, {"my file.txt", false}, {"it's", false}, {"price$*.txt", false},
                            {"tail,", false}, {"Program Files", true}, {".profile", false}, {"script.sh", false}});
        setTestFolder("results/", {{"june.csv", false}});
        setTestFolder("Program Files/", {{"readme.txt", false}});
        setTestFolder("/etc/", {{"passwd", false}, {"hosts", false}});
        setTestFolder("./", {{"script.sh", false}});
        setTestFolder("/home/user/", {{"documents", true}, {"notes 2026.txt", false}});
        setTestSlowFolder("slow/");
        setTestPrograms({"make", "makeinfo", "grep", "ls"});
    }
};

TEST_P(CompletionTest, CommandField) {
    const CompletionCase& c = GetParam();
    moveCursor(25, 1);
    writeText("\xcd\xcd> ");
    for (const Text& key : keysOf(c.script + "\r")) queueTestKey(key);
    setTestIdleHook(scriptRanOut);
    const int beepsBefore = testBeepCount();
    EXPECT_EQ(editLine("", commandLineField, 0), c.expected);
    EXPECT_EQ(testBeepCount() - beepsBefore, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(Tab, CompletionTest, ::testing::ValuesIn(completionCases),
                         [](const ::testing::TestParamInfo<CompletionCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// A pasted Tab completes nothing; the DEL question's field ignores Tab.
TEST(Completion, OnlyTypedTabsInTheCommandField) {
    openMemoryConsole();
    liveClock = 0;
    forgetTestFolders();
    setTestFolder(".", {{"readme", false}});
    moveCursor(25, 1);
    // A pasted Tab is text in the line, no completion.
    queueTestInput("\x1b[200~cat r\t\x1b[201~\r");
    setTestIdleHook(scriptRanOut);
    EXPECT_EQ(enterCommands(), 1);
    EXPECT_EQ(CommandQueue[1], "cat r\t");
    moveCursor(25, 1);
    writeText("Are you sure? (Y/N) ");
    queueTestKey("\t");
    queueTestKey("\r");
    const int beepsBefore = testBeepCount();
    EXPECT_EQ(editLine("N", 1, 1), "N");
    EXPECT_EQ(testBeepCount(), beepsBefore);
}

}  // namespace

namespace {

Text fromUtf8(const std::string& bytes) {
    Text text;
    EXPECT_TRUE(textFromUtf8(bytes, text));
    return text;
}

// Names beyond CP437 go in whole, each character as it is.
TEST(Completion, NamesBeyondCp437GoInWhole) {
    openMemoryConsole();
    liveClock = 0;
    forgetTestFolders();
    setTestFolder(".", {{"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" "1", false},
                        {"\xE6\x97\xA5\xE6\x9C\xAC.txt", false}, {"keep1", false}});
    const struct {
        const char* typed;
        const char* completed;
    } cases[] = {
        {"rm -v \xD0\x9F\xD1\x80", "rm -v \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" "1"},
        {"cat \xE6\x97\xA5", "cat \xE6\x97\xA5\xE6\x9C\xAC.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.completed);
        moveCursor(25, 1);
        queueTestKey("\t");
        queueTestKey("\r");
        setTestIdleHook(scriptRanOut);
        EXPECT_EQ(editLine(fromUtf8(c.typed), commandLineField, 0), fromUtf8(c.completed));
    }
}

}  // namespace
