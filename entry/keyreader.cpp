// The key reader: zerak's one blocking keyboard read, which keeps the date and
// time on row 24 current while liveClock is 1 and shapes the cursor to show
// insertMode. It writes nothing but the 19-character clock text.
#include "entry/entry.h"

std::int16_t liveClock;

namespace {

constexpr int clockRow = 24;
constexpr int clockColumn = 1;

// A key as pollKey gives it: one character, or character 0 and a scan code.
KeyCode keyCodeOf(const Text& key) {
    if (textLength(key) == 2 && charCode(key) == 0) return static_cast<KeyCode>(255 + charCode(midPart(key, 2)));
    return static_cast<KeyCode>(charCode(key));
}

}  // namespace

KeyCode readKeyWithClock() {
    Text lastShownTime = currentTime();
    const int homeRow = cursorRow();
    const int homeColumn = cursorColumn();
    for (;;) {
        if (liveClock == 1) {
            while (!keyWaiting()) {
                Text timeNow = currentTime();
                if (timeNow != lastShownTime) {
                    // Hidden before it leaves home, so it never shows on row 24.
                    setCursorVisible(false);
                    moveCursor(clockRow, clockColumn);
                    writeText(currentDate() + " " + timeNow);
                }
                setCursorForMode(homeRow, homeColumn, insertMode);
                lastShownTime = timeNow;
                // Sleep until a key comes or the time text is due to change.
                waitForKey(millisecondsUntilTimeChanges());
            }
        }
        setCursorForMode(cursorRow(), cursorColumn(), insertMode);
        Text key = pollKey();
        if (!key.empty()) return keyCodeOf(key);
        // Only reached with the clock off: nothing to do until a key comes.
        if (liveClock != 1) waitForKey(-1);
    }
}

void setCursorForMode(int row, int column, int mode) {
    moveCursor(row, column);
    setCursorVisible(true);
    if (mode == 1) setCursorShape(0, 7);
    else setCursorShape(6, 7);
}
