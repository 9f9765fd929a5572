// The cursor's shape form chosen from the terminal's facts (terminfo's Ss,
// else the family TERM, TMUX and STY name), and what gives the terminal its
// own cursor back.
#include <gtest/gtest.h>

#include <string>

#include "console/host/cursor_form.h"

namespace {

struct FormCase {
    bool terminfoStyles;
    const char* term;
    bool tmux, sty;
    CursorShapeForm form;
};

TEST(CursorFormTest, TheFormComesFromTerminfoOrTheFamily) {
    const FormCase cases[] = {
        {true, "vt220", false, false, CursorShapeForm::Styles},    // terminfo's Ss
        {false, "xterm-256color", false, false, CursorShapeForm::Styles},
        {false, "tmux-256color", false, false, CursorShapeForm::Styles},
        {false, "screen", true, false, CursorShapeForm::Styles},   // screen inside tmux
        {false, "screen", false, true, CursorShapeForm::Styles},   // screen itself
        {false, "screen", false, false, CursorShapeForm::None},
        {false, "linux", false, false, CursorShapeForm::LinuxConsole},
        {false, "vt100", false, false, CursorShapeForm::None},
        {false, nullptr, false, false, CursorShapeForm::None},     // TERM unset
        {false, "xtermish", false, false, CursorShapeForm::Styles},  // a prefix is the family
    };
    for (const FormCase& c : cases)
        EXPECT_EQ(cursorShapeFormFor(c.terminfoStyles, c.term, c.tmux, c.sty), c.form) << (c.term ? c.term : "-");
}

TEST(CursorFormTest, TheResetIsTerminfosUnlessItFixesAShape) {
    const std::string userShape = "\033[0 q";
    EXPECT_EQ(cursorStyleResetFor(true, "\033[2 q"), userShape);       // xterm's steady block
    EXPECT_EQ(cursorStyleResetFor(true, "\033]112\007"), "\033]112\007");
    EXPECT_EQ(cursorStyleResetFor(true, ""), userShape);
    EXPECT_EQ(cursorStyleResetFor(false, "\033]112\007"), userShape);  // without Ss, Se is not taken
}

}  // namespace
