// zerak's entry point: the console taken over, then the shell until an exit word.
#include "shell/shell.h"

int main() {
    openHostConsole();
    runShell();
}
