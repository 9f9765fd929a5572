// The key reader: zerak's one blocking keyboard read, which keeps the date and
// time on the status row current while liveClock is 1, shapes the cursor to
// show insertMode, and tells of a change of the screen's size. It writes
// nothing but the 19-character clock text, and the status line drawn again
// when a change of width found it drawn for another.
#include "entry/entry.h"

std::int16_t liveClock;

namespace {

constexpr int clockColumn = 1;

}  // namespace

KeyCode keyCodeOf(const Text& key) {
    if (textLength(key) == 2 && charCode(key) == 0) return extendedKeyCode(charCode(midPart(key, 2)));
    return static_cast<KeyCode>(charCode(key));
}

KeyCode readKeyWithClock() {
    Text lastShownTime = currentTime();
    // Home is kept from the bottom, where the rows stay when the size changes.
    const int homeRowsFromBottom = screenRows - cursorRow();
    const int homeColumn = cursorColumn();
    for (;;) {
        // What the terminal sent is read first, a change of its size with it.
        const bool keyReady = keyWaiting();
        // The history file's lines, once the first prompt is shown (keyWaiting
        // drew it) and before any key that looks through them.
        takeHistoryFileLines();
        // Nothing of the console shows on a terminal too small for it: keys
        // typed there wait until they can be taken where they are seen.
        if (!screenShown()) {
            waitForRoom();
            continue;
        }
        if (!keyReady && takeScreenSizeChange()) {
            redrawStatusLineForWidth();
            return keyScreenResized;
        }
        if (liveClock == 1) {
            while (!keyWaiting() && !screenSizeChangeWaiting()) {
                Text timeNow = currentTime();
                int homeRow = screenRows - homeRowsFromBottom;
                if (timeNow != lastShownTime) {
                    // Hidden before it leaves home, so it never shows on the status row.
                    setCursorVisible(false);
                    moveCursor(screenRows - 1, clockColumn);
                    writeText(currentDate() + " " + timeNow);
                }
                setCursorForMode(homeRow, homeColumn <= screenColumns ? homeColumn : screenColumns, insertMode);
                lastShownTime = timeNow;
                // Sleep until a key comes or the time text is due to change.
                waitForKey(millisecondsUntilTimeChanges());
            }
            if (!keyWaiting()) continue;  // the size changed: said above
        }
        setCursorForMode(cursorRow(), cursorColumn(), insertMode);
        Text key = pollKey();
        if (!key.empty()) return keyCodeOf(key);
        // Only reached with the clock off: nothing to do until a key comes
        // (or the size changes: said at the top).
        if (liveClock != 1) waitForKey(-1);
    }
}

void setCursorForMode(int row, int column, int mode) {
    moveCursor(row, column);
    setCursorVisible(true);
    if (mode == 1) setCursorShape(0, 7);
    else setCursorShape(6, 7);
}
