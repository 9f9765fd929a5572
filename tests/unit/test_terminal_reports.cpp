// What zerak tells the host terminal: which terminals hear it, and the bytes
// of the folder, the prompt marks, the title and a command's clipboard write.
#include <gtest/gtest.h>

#include <string>

#include "console/model/terminal_reports.h"

// The form follows from three environment values together, not TERM alone: a set STY gives Screen
// even when TERM is a plain xterm, while a set TMUX keeps a TERM of screen-256color at Plain.
// Empty strings for both leave linux at None, and a null TERM is None too.
TEST(TerminalReports, OnlyTerminalsThatIgnoreUnknownStringsHearThem) {
    struct Case {
        const char* term;
        const char* tmux;
        const char* sty;
        ReportForm form;
    } cases[] = {
        {"xterm-256color", nullptr, nullptr, ReportForm::Plain},
        {"tmux-256color", nullptr, nullptr, ReportForm::Plain},
        {"screen-256color", "/tmp/tmux-0/default,1,0", nullptr, ReportForm::Plain},  // tmux says screen
        {"screen.xterm-256color", nullptr, "1234.pts-0", ReportForm::Screen},
        {"xterm", nullptr, "1234.pts-0", ReportForm::Screen},
        {"xterm-kitty", nullptr, nullptr, ReportForm::Plain},
        {"rxvt-unicode-256color", nullptr, nullptr, ReportForm::Plain},
        {"foot", nullptr, nullptr, ReportForm::Plain},
        {"linux", nullptr, nullptr, ReportForm::None},
        {"vt100", nullptr, nullptr, ReportForm::None},
        {"vt220", nullptr, nullptr, ReportForm::None},
        {"dumb", nullptr, nullptr, ReportForm::None},
        {nullptr, nullptr, nullptr, ReportForm::None},
        {"linux", "", "", ReportForm::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportFormFor(c.term, c.tmux, c.sty), c.form) << (c.term ? c.term : "(no TERM)");
}

TEST(TerminalReports, TheFolderIsPercentEncodedWhateverItsBytes) {
    // The folder mixes what would break a URL or the string around it: a space, a percent sign, a
    // newline, a two-byte UTF-8 letter, and an escape. Encoding goes byte by byte, so the letter
    // becomes %D0%9F, and only the slashes stay as separators.
    std::string folder = "/home/u/a b%c\nd/\xD0\x9F\033]";
    EXPECT_EQ(folderReport(ReportForm::Plain, "box", folder),
              "\033]7;file://box/home/u/a%20b%25c%0Ad/%D0%9F%1B%5D\033\\");
    EXPECT_EQ(folderReport(ReportForm::None, "box", folder), "");
}

TEST(TerminalReports, UnderScreenReportsPassThroughInPieces) {
    // The whole report is 15 bytes of introducer and host, 1000 of x and a closing BEL, 1016 in
    // all, so it needs at least two pieces. It ends in BEL because an ESC backslash inside would
    // close the pass-through string early.
    std::string report = folderReport(ReportForm::Screen, "box", "/" + std::string(1000, 'x'));
    // Each piece is a pass-through string; together they are the report.
    std::string joined;
    for (size_t at = 0; at < report.size();) {
        ASSERT_EQ(report.compare(at, 2, "\033P"), 0);
        size_t end = report.find("\033\\", at);
        // A fatal check, since with no terminator end is npos and end + 2 would wrap round to 1.
        ASSERT_NE(end, std::string::npos);
        // The limit counts the payload alone, without the two bytes that open a piece and the two
        // that close it.
        EXPECT_LE(end - at - 2, 512u);
        joined += report.substr(at + 2, end - at - 2);
        at = end + 2;
    }
    EXPECT_EQ(joined, "\033]7;file://box/" + std::string(1000, 'x') + "\a");
}

TEST(TerminalReports, PromptMarksCarryTheStatusAtTheEnd) {
    EXPECT_EQ(promptMark(ReportForm::Plain, 'A'), "\033]133;A\033\\");
    EXPECT_EQ(promptMark(ReportForm::Plain, 'C'), "\033]133;C\033\\");
    EXPECT_EQ(promptMark(ReportForm::Plain, 'D', 0), "\033]133;D;0\033\\");
    EXPECT_EQ(promptMark(ReportForm::Plain, 'D', 127), "\033]133;D;127\033\\");
    // No status leaves the field out, which differs from the 0 of a success above.
    EXPECT_EQ(promptMark(ReportForm::Plain, 'D'), "\033]133;D\033\\");
    EXPECT_EQ(promptMark(ReportForm::None, 'A'), "");
}

TEST(TerminalReports, ATitleCannotEndItsStringOrCarryControls) {
    EXPECT_EQ(setTitle(ReportForm::Plain, "zerak: /home/u", true), "\033]2;zerak: /home/u\033\\");
    // Each control byte becomes one question mark; a backslash stays, harmless once its ESC is
    // gone.
    EXPECT_EQ(setTitle(ReportForm::Plain, "a\033\\b\a\nc\x7F", true), "\033]2;a?\\b??c?\033\\");
    // UTF-8 passes whole where the terminal takes it; C1 controls and broken bytes do not.
    EXPECT_EQ(setTitle(ReportForm::Plain, "\xD0\x9F \xC2\x9B \xFF \xE2\x82", true), "\033]2;\xD0\x9F ? ? ??\033\\");
    // The replacement is per character here: two bytes, one question mark.
    EXPECT_EQ(setTitle(ReportForm::Plain, "\xD0\x9F", false), "\033]2;?\033\\");
    // Unlike the folder, a title goes to screen without the pass-through wrapper.
    EXPECT_EQ(setTitle(ReportForm::Screen, "t", true), "\033]2;t\033\\");
    EXPECT_EQ(setTitle(ReportForm::None, "t", true), "");
    EXPECT_EQ(pushTitle(ReportForm::Plain), "\033[22;0t");
    EXPECT_EQ(popTitle(ReportForm::Plain), "\033[23;0t");
    EXPECT_EQ(pushTitle(ReportForm::None), "");
}

TEST(TerminalReports, OnlyWellFormedClipboardWritesPass) {
    EXPECT_EQ(clipboardWrite(ReportForm::Plain, "c;aGVsbG8="), "\033]52;c;aGVsbG8=\033\\");
    EXPECT_EQ(clipboardWrite(ReportForm::Plain, ";aGVsbG8="), "\033]52;;aGVsbG8=\033\\");
    EXPECT_EQ(clipboardWrite(ReportForm::Plain, "c;"), "\033]52;c;\033\\");  // clears it
    // In turn: a question mark, which asks to read the clipboard, an escape inside the data, a
    // target other than c, no separator, a second separator, and nothing.
    for (const char* refused : {"c;?", "c;aGV\033sbG8=", "x;aGVsbG8=", "c", "c;aGVs;bG8=", ""})
        EXPECT_EQ(clipboardWrite(ReportForm::Plain, refused), "") << refused;
    EXPECT_EQ(clipboardWrite(ReportForm::None, "c;aGVsbG8="), "");
}
