// zhelp's entry point: the command-line options answered first, then the
// console opened over the screen zerak left behind and the help pages shown;
// showHelp ends the program.
#include "console/console.h"
#include "help/help.h"
#include "options/options.h"

namespace {

const ProgramDescription zhelpProgram = {
    "zhelp",
    "Shows zerak's three help pages in the screen zerak left behind.",
    "zerak runs zhelp for HELP and ?; any key turns a page. The manual is zhelp(1).",
    nullptr,
    0,
};

}  // namespace

int main(int argc, char** argv) {
    int status = parseOptions(argc, argv, zhelpProgram);
    if (status != keepRunning) return status;
    openGuestConsole();
    showHelp();
}
