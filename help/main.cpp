// zhelp's entry point: opens the console over the screen zerak left behind and
// shows the help pages; showHelp ends the program.
#include "console/console.h"
#include "help/help.h"

int main() {
    openGuestConsole();
    showHelp();
}
