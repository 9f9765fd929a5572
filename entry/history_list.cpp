// F7's history list: the kept history in a box over the screen, in the prompt
// bar's colours with the chosen line reversed, the newest at the bottom. Up,
// Down, PgUp, PgDn, Home and End move; Enter takes the line into the field,
// Esc closes, and any other key closes and then acts in the field; the
// screen under the box comes back exactly.
#include "entry/field.h"

namespace {

// CP437 single-line box characters.
const Text boxTopLeft = "\xDA", boxTopRight = "\xBF", boxBottomLeft = "\xC0", boxBottomRight = "\xD9";
const Text boxHorizontal = "\xC4", boxVertical = "\xB3";
const Text listTitle = " History ";

struct ListView {
    int chosen;      // the kept line chosen
    int firstShown;  // the kept line on the box's first row
};

Text numberText(int number) {
    Text digits;
    do {
        digits = charFromCode('0' + number % 10) + digits;
        number /= 10;
    } while (number > 0);
    return digits;
}

Text repeated(const Text& character, int count) {
    Text result;
    for (int i = 0; i < count; ++i) result += character;
    return result;
}

// The rows the box may cover: above the status line.
int lastListRow() { return screenRows - 2; }
int visibleLines() {
    int room = lastListRow() - 2;  // less the two borders
    return keptLineCount() < room ? keptLineCount() : room;
}

void keepChosenShown(ListView& view) {
    const int shown = visibleLines();
    if (view.chosen < view.firstShown) view.firstShown = view.chosen;
    if (view.chosen >= view.firstShown + shown) view.firstShown = view.chosen - shown + 1;
    // A taller screen shows more rows: the box then reaches further back
    // rather than past the newest line.
    if (view.firstShown > keptLineCount() - shown + 1) view.firstShown = keptLineCount() - shown + 1;
    if (view.firstShown < 1) view.firstShown = 1;
}

// The box's inner width is the screen's less two columns each side and the borders.
void drawList(const ListView& view) {
    const int shown = visibleLines();
    const int inner = screenColumns - 6;
    const int left = 3;
    const int top = lastListRow() - shown - 1;
    setColours(0, 7);
    Text title = listTitle + "(" + numberText(view.chosen) + "/" + numberText(keptLineCount()) + ") ";
    moveCursor(top, left);
    writeText(boxTopLeft + boxHorizontal + title + repeated(boxHorizontal, inner - 1 - textLength(title)) +
              boxTopRight);
    for (int i = 0; i < shown; ++i) {
        const int index = view.firstShown + i;
        Text line = leftPart(keptLine(index), inner - 2);
        line = " " + line + spaces(inner - 1 - textLength(line));
        moveCursor(top + 1 + i, left);
        writeText(boxVertical);
        if (index == view.chosen) setColours(7, 0);
        writeText(line);
        setColours(0, 7);
        writeText(boxVertical);
    }
    moveCursor(top + shown + 1, left);
    writeText(boxBottomLeft + repeated(boxHorizontal, inner) + boxBottomRight);
    // The cursor on the chosen line; the colours left as the prompt bar's,
    // in which the key reader's clock is drawn.
    setCursorForMode(top + 1 + view.chosen - view.firstShown, left + 1, insertMode);
}

}  // namespace

void pickFromHistoryList(EditedField& field) {
    if (keptLineCount() == 0) {
        refuseKey();
        return;
    }
    keepScreenCopy();
    ListView view{keptLineCount(), 1};
    for (;;) {
        keepChosenShown(view);
        drawList(view);
        const KeyCode key = readKeyWithClock();
        const int page = visibleLines();
        if (key == keyEsc || key == keyEnter) {
            restoreScreenCopy(1, lastListRow());
            if (key == keyEnter) replaceFieldText(field, keptLine(view.chosen));
            return;
        }
        if (key == keyScreenResized) restoreScreenCopy(1, lastListRow());  // and drawn again for the new size
        else if (key == keyUp && view.chosen > 1) --view.chosen;
        else if (key == keyDown && view.chosen < keptLineCount()) ++view.chosen;
        else if (key == keyPgUp) view.chosen = view.chosen > page ? view.chosen - page : 1;
        else if (key == keyPgDn) view.chosen = view.chosen + page < keptLineCount() ? view.chosen + page : keptLineCount();
        else if (key == keyHome) view.chosen = 1;
        else if (key == keyEnd) view.chosen = keptLineCount();
        else {
            // Any other key closes the list and acts in the field, as typed there.
            restoreScreenCopy(1, lastListRow());
            replayKey(key);
            return;
        }
    }
}
