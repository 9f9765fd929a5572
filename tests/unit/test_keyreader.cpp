// Tests of the key reader over the in-memory console: keys already waiting,
// the clock kept on row 24 only while liveClock is 1 (across seconds and
// midnight), the cursor's home and shape, and how KeyCodes are formed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"
#include "shell/shell.h"

namespace {

// What the screen showed each time the reader went to sleep.
struct WaitSnapshot {
    Text clock;  // row 24, columns 1-19
    int row, column;
    bool visible;
    int shapeStart, shapeStop;
};

std::vector<WaitSnapshot> snapshots;

// The clock readings the idle hook steps through, one per wait; after the
// last one it types a key.
struct ClockStep {
    int year, month, day, hour, minute, second;
};
std::vector<ClockStep> clockSteps;
size_t nextStep = 0;

void recordAndStepClock() {
    snapshots.push_back({screenRowText(24).substr(0, 19), cursorRow(), cursorColumn(), cursorIsVisible(),
                         cursorShapeStart(), cursorShapeStop()});
    if (nextStep < clockSteps.size()) {
        const ClockStep& s = clockSteps[nextStep++];
        setTestTime(s.year, s.month, s.day, s.hour, s.minute, s.second, 0);
    } else {
        queueTestKey("x");
    }
}

void failIfWaiting() {
    ADD_FAILURE() << "the reader waited although a key was there";
    queueTestKey("x");
}

class KeyReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        openMemoryConsole();
        snapshots.clear();
        clockSteps.clear();
        nextStep = 0;
        insertMode = 0;
        liveClock = 0;
        // A status line and a prompt, as the main loop leaves them.
        moveCursor(24, 1);
        writeText("status line before the wait");
        moveCursor(25, 1);
        writeText("prompt> ");
    }
};

TEST_F(KeyReaderTest, WaitingKeyReturnsAtOnceWithRow24Untouched) {
    liveClock = 1;
    setTestTime(2026, 12, 22, 10, 30, 0, 0);
    Text row24 = screenRowText(24);
    setTestIdleHook(failIfWaiting);
    queueTestKey("a");
    // Even a time that has moved on since the status line was drawn is not written.
    setTestTime(2026, 12, 22, 10, 30, 5, 0);
    EXPECT_EQ(readKeyWithClock(), 'a');
    EXPECT_EQ(screenRowText(24), row24);
    EXPECT_EQ(cursorRow(), 25);
    EXPECT_EQ(cursorColumn(), 9);
    EXPECT_TRUE(cursorIsVisible());
}

TEST_F(KeyReaderTest, ClockOffWritesNothingHoweverLongTheWait) {
    // Each wait moves the clock on by an hour, across a day, before the key comes.
    for (int hour = 20; hour < 24; ++hour) clockSteps.push_back({2026, 12, 31, hour, 0, 0});
    clockSteps.push_back({2027, 1, 1, 0, 0, 0});
    setTestTime(2026, 12, 31, 19, 0, 0, 0);
    setTestIdleHook(recordAndStepClock);
    Text row24 = screenRowText(24);
    EXPECT_EQ(readKeyWithClock(), 'x');
    EXPECT_EQ(snapshots.size(), clockSteps.size() + 1);
    EXPECT_EQ(screenRowText(24), row24);
    for (const WaitSnapshot& s : snapshots) {
        EXPECT_EQ(s.row, 25);
        EXPECT_EQ(s.column, 9);
        EXPECT_TRUE(s.visible);
    }
}

TEST_F(KeyReaderTest, ClockRewrittenAcrossSecondsAndMidnightCursorBackHome) {
    liveClock = 1;
    setTestTime(2026, 12, 31, 23, 59, 58, 0);
    clockSteps = {{2026, 12, 31, 23, 59, 58},  // no change: nothing written
                  {2026, 12, 31, 23, 59, 59},
                  {2027, 1, 1, 0, 0, 0},
                  {2027, 1, 1, 0, 0, 1}};
    setTestIdleHook(recordAndStepClock);
    Text row25 = screenRowText(25);
    Text restOfRow24 = screenRowText(24).substr(19);

    EXPECT_EQ(readKeyWithClock(), 'x');

    const Text untouched = Text("status line before the wait").substr(0, 19);
    const Text expectedClock[] = {untouched, untouched, "12-31-2026 23:59:59", "01-01-2027 00:00:00",
                                  "01-01-2027 00:00:01"};
    ASSERT_EQ(snapshots.size(), 5u);
    for (size_t i = 0; i < snapshots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(snapshots[i].clock, expectedClock[i]);
        EXPECT_EQ(snapshots[i].row, 25);
        EXPECT_EQ(snapshots[i].column, 9);
        EXPECT_TRUE(snapshots[i].visible);
        EXPECT_EQ(snapshots[i].shapeStart, 6);
        EXPECT_EQ(snapshots[i].shapeStop, 7);
    }
    // The clock owns columns 1-19 of row 24 and nothing else.
    EXPECT_EQ(screenRowText(24).substr(19), restOfRow24);
    EXPECT_EQ(screenRowText(25), row25);
    EXPECT_EQ(cursorRow(), 25);
    EXPECT_EQ(cursorColumn(), 9);
}

int clockWaits = 0;
std::string secondRewriteOutput;

// Wait 1 moves the clock on; wait 2 starts listening; wait 3 keeps what the
// second rewrite sent and types a key.
void stepTwoSeconds() {
    ++clockWaits;
    if (clockWaits == 1) setTestTime(2026, 12, 22, 10, 30, 1, 0);
    if (clockWaits == 2) {
        takeTestOutput();
        setTestTime(2026, 12, 22, 10, 30, 2, 0);
    }
    if (clockWaits == 3) {
        secondRewriteOutput = takeTestOutput();
        queueTestKey("x");
    }
}

TEST_F(KeyReaderTest, ClockRewriteSendsOnlyTheChangedDigit) {
    liveClock = 1;
    setTestTime(2026, 12, 22, 10, 30, 0, 0);
    clockWaits = 0;
    setTestIdleHook(stepTwoSeconds);
    EXPECT_EQ(readKeyWithClock(), 'x');
    EXPECT_EQ(screenRowText(24).substr(0, 19), "12-22-2026 10:30:02");
    const std::string& sent = secondRewriteOutput;
    EXPECT_EQ(sent.find("12-22"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("10:30"), std::string::npos) << sent;
    EXPECT_NE(sent.find('2'), std::string::npos) << sent;
    // The hide, write and show reach the terminal as one write: the digit
    // and the move there, between the cursor saved and restored (a terminal
    // that changed size meanwhile has moved the cursor), nothing else.
    EXPECT_EQ(sent, "\0337\033[24;19H2\0338");
    EXPECT_EQ(cursorRow(), 25);
    EXPECT_EQ(cursorColumn(), 9);
    EXPECT_TRUE(cursorIsVisible());
}

TEST_F(KeyReaderTest, CursorShapeFollowsInsertModeAlsoWithClockOff) {
    for (int mode : {0, 1}) {
        for (int clock : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "insertMode " << mode << " liveClock " << clock);
            insertMode = static_cast<std::int16_t>(mode);
            liveClock = static_cast<std::int16_t>(clock);
            setCursorVisible(false);
            setCursorShape(3, 4);
            snapshots.clear();
            nextStep = 0;
            setTestIdleHook(recordAndStepClock);
            EXPECT_EQ(readKeyWithClock(), 'x');
            ASSERT_EQ(snapshots.size(), 1u);
            // While waiting and on return alike.
            EXPECT_EQ(snapshots[0].shapeStart, mode == 1 ? 0 : 6);
            EXPECT_EQ(snapshots[0].shapeStop, 7);
            EXPECT_TRUE(snapshots[0].visible);
            EXPECT_EQ(cursorShapeStart(), mode == 1 ? 0 : 6);
            EXPECT_EQ(cursorShapeStop(), 7);
            EXPECT_TRUE(cursorIsVisible());
        }
    }
}

TEST_F(KeyReaderTest, SetCursorForModePlacesShowsAndShapes) {
    setCursorVisible(false);
    setCursorForMode(3, 80, 1);
    EXPECT_EQ(cursorRow(), 3);
    EXPECT_EQ(cursorColumn(), 80);
    EXPECT_TRUE(cursorIsVisible());
    EXPECT_EQ(cursorShapeStart(), 0);
    EXPECT_EQ(cursorShapeStop(), 7);
    setCursorForMode(25, 1, 0);
    EXPECT_EQ(cursorShapeStart(), 6);
    EXPECT_EQ(cursorShapeStop(), 7);
}

TEST_F(KeyReaderTest, KeyCodesFormedFromPolledKeys) {
    struct {
        const char* name;
        Text key;
        int code;
    } const cases[] = {
        {"Enter", "\r", 13},
        {"Esc", "\x1b", 27},
        {"Backspace", "\b", 8},
        {"character 255", "\xff", 255},
        {"character 128", "\x80", 128},
        {"Up", Text("\0H", 2), 327},
        {"Del", Text("\0S", 2), 338},
        {"F3", Text("\0=", 2), 316},
        {"Alt+X", Text("\0-", 2), 300},
    };
    for (const auto& c : cases) queueTestKey(c.key);
    for (const auto& c : cases) EXPECT_EQ(readKeyWithClock(), c.code) << c.name;
}

}  // namespace
