// The cursor's shape form and its reset from the terminal's facts; see
// cursor_form.h.
#include "console/host/cursor_form.h"

#include <cstring>

namespace {

bool termStartsWith(const char* term, const char* family) {
    // A prefix match, so "xterm-256color" counts as xterm; a null term matches no family.
    return term && std::strncmp(term, family, std::strlen(family)) == 0;
}

}  // namespace

CursorShapeForm cursorShapeFormFor(bool terminfoStyles, const char* term, bool tmux, bool sty) {
    // Tested before the Linux console, so TERM "linux" with tmux set still gives Styles.
    if (terminfoStyles || termStartsWith(term, "xterm") || termStartsWith(term, "tmux") || tmux || sty)
        return CursorShapeForm::Styles;
    if (termStartsWith(term, "linux")) return CursorShapeForm::LinuxConsole;
    return CursorShapeForm::None;
}

std::string cursorStyleResetFor(bool terminfoStyles, const std::string& se) {
    std::string reset;
    appendCursorStyle(reset, 0);
    // Four bytes keep the prefix and suffix from overlapping and size() - 2 from wrapping; "\033[2
    // q" matches, with any parameter between.
    bool fixedShape = se.size() >= 4 && se.compare(0, 2, "\033[") == 0 && se.compare(se.size() - 2, 2, " q") == 0;
    return terminfoStyles && !se.empty() && !fixedShape ? se : reset;
}
