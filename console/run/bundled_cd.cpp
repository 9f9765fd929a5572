// The status line asks for the folder with a bare "cd" before every prompt.
// When the interpreter is the bundled zcmd and zerak knows what it would
// print, the same bytes go through the emulation as its output would, and no
// process starts: a line then costs one start, not two.
#include <string>

#include "console/internal.h"
#include "console/emulation/emulation.h"
#include "console/model/screen.h"
#include "console/system/system.h"
#include "zcmd/folder_line.h"

namespace {

constexpr std::size_t folderLineLimit = 2 * 4096 + 64;

}  // namespace

bool showFolderAsCdWould(const std::string& interpreter, const Text& line) {
    std::string folder;
    if (!(line == Text("cd")) || !isBundledInterpreter(interpreter) || !folderAsCdPrintsIt(folder))
        return false;
    static char bytes[folderLineLimit + 1];
    std::size_t length =
        zcmd::folder_line::make(folder.c_str(), "", cursorColumn(), screenColumns, bytes, folderLineLimit);
    if (length == 0) return false;
    // zcmd's line feed reaches the screen as its terminal sends it on.
    bytes[length - 1] = '\r';
    bytes[length++] = '\n';
    startEmulation(true);
    feedEmulator(bytes, length);
    stopEmulation();
    return true;
}
