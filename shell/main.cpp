// zerak's entry point: the command-line options answered first, then the
// console taken over and the shell run until an exit word.
#include "options/options.h"
#include "shell/shell.h"

namespace {

const ProgramDescription zerakProgram = {
    "zerak",
    "An interactive command shell for the PC text screen, run in this terminal.",
    "Started without options, zerak takes over the terminal: type HELP there for\n"
    "the keys and switches, /X to leave. The manual is zerak(1).",
    nullptr,
    0,
};

}  // namespace

int main(int argc, char** argv) {
    int status = parseOptions(argc, argv, zerakProgram);
    if (status != keepRunning) return status;
    openHostConsole();
    runShell();
}
