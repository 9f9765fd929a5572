// The terminal's replies to zhelp's questions, read out of what came: the
// cursor position and zerak's cell attribute, each taken out and the keys
// typed around them left as they came.
#include <gtest/gtest.h>

#include <string>

#include "console/host/terminal_replies.h"

namespace {

struct PositionCase {
    std::string received;
    bool found;
    int row, column;
    std::string left;  // what stays: keys typed ahead
};

const PositionCase positionCases[] = {
    {"\033[12;40R", true, 12, 40, ""},
    {"ab\033[3;1Rcd", true, 3, 1, "abcd"},
    {"R\033[5;6R", true, 5, 6, "R"},             // a typed R before the reply
    {"\033[5;6", false, 0, 0, "\033[5;6"},      // not whole yet
    {"\033[>437;23n\033[25;1R", true, 25, 1, "\033[>437;23n"},
    {"\033[AR", false, 0, 0, "\033[AR"},        // Up, then R: no reply
    {"", false, 0, 0, ""},
};

TEST(TerminalRepliesTest, TheCursorPositionIsTakenOutOfWhatCame) {
    for (const PositionCase& c : positionCases) {
        std::string received = c.received;
        int row = 0, column = 0;
        EXPECT_EQ(takeCursorPositionReply(received, row, column), c.found) << c.received;
        EXPECT_EQ(row, c.row) << c.received;
        EXPECT_EQ(column, c.column) << c.received;
        EXPECT_EQ(received, c.left) << c.received;
    }
}

struct RowCase {
    std::string received;
    bool found;
    int row;
    std::string left;
};

const RowCase rowCases[] = {
    {"\033[40;1R", true, 40, ""},
    {"ab\033[7;1Rcd", true, 7, "abcd"},
    {"\033[1;2R\033[9;1R", true, 9, "\033[1;2R"},  // Shift-F3 typed before the reply
    {"\033[1;5R", false, 0, "\033[1;5R"},            // Ctrl-F3 alone
    {"\033[3;12R", false, 0, "\033[3;12R"},          // a cursor elsewhere
    {"\033[;1R", false, 0, "\033[;1R"},
    {"\033[12;1", false, 0, "\033[12;1"},            // not whole yet
    // Pasted text that looks like a reply is the paste's, ended or not.
    {"\033[200~\033[5;1R\033[201~", false, 0, "\033[200~\033[5;1R\033[201~"},
    {"\033[200~x\033[5;1R", false, 0, "\033[200~x\033[5;1R"},
    {"\033[200~\033[5;1R\033[201~\033[8;1R", true, 8, "\033[200~\033[5;1R\033[201~"},
};

TEST(TerminalRepliesTest, TheRowOfACursorInTheFirstColumnIsToldFromKeys) {
    for (const RowCase& c : rowCases) {
        std::string received = c.received;
        int row = 0;
        EXPECT_EQ(takeCursorRowReply(received, row), c.found) << c.received;
        EXPECT_EQ(row, c.row) << c.received;
        EXPECT_EQ(received, c.left) << c.received;
    }
    // The rest of a paste that began before the question.
    std::string received = "\033[5;1R\033[201~\033[8;1R";
    int row = 0;
    EXPECT_TRUE(takeCursorRowReply(received, row, true));
    EXPECT_EQ(row, 8);
    EXPECT_EQ(received, "\033[5;1R\033[201~");
}

struct AttributeCase {
    std::string received;
    bool found;
    int attribute;
    std::string left;
};

const AttributeCase attributeCases[] = {
    {"\033[>437;31n", true, 31, ""},
    {"x\033[>437;300ny", true, 300 & 255, "xy"},
    {"\033[>437;n", false, 7, "\033[>437;n"},
    {"\033[>437;31", false, 7, "\033[>437;31"},
    {"plain keys", false, 7, "plain keys"},
};

TEST(TerminalRepliesTest, TheCellAttributeIsTakenOutOfWhatCame) {
    for (const AttributeCase& c : attributeCases) {
        std::string received = c.received;
        int attribute = 7;
        EXPECT_EQ(takeCellAttributeReply(received, attribute), c.found) << c.received;
        EXPECT_EQ(attribute, c.attribute) << c.received;
        EXPECT_EQ(received, c.left) << c.received;
    }
}

}  // namespace
