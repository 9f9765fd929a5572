// What the host terminal is told besides the screen: the folder (OSC 7), the
// marks of an entry (OSC 133), the title, and a command's clipboard writes
// when the user allows them. Each report goes with a frame, after the cells
// it belongs to; a mark goes where its row is, so that it scrolls with it
// into the terminal's scrollback. Nothing of it changes a cell.
#include "console/host/host_reports.h"

#include "console/console.h"
#include "console/host/terminal_restore.h"
#include "console/internal.h"
#include "console/model/renderer.h"
#include "console/model/screen.h"
#include "console/model/terminal_reports.h"
#include "console/system/system.h"

namespace {

struct HostReports {
    ReportForm form = ReportForm::None;
    std::string machine;
    std::string folder;       // the folder last reported
    bool clipboard = false;   // the user lets commands write the clipboard
    bool promptMarked = false;  // A and B went for the entry being gathered or run
    bool entryRuns = false;     // C went: the entry's commands run
    int lastStatus = 0;         // of the entry's last command
    bool promptTitle = false;   // the title is the prompt's
};

HostReports reports;

bool reportsGo() { return reports.form != ReportForm::None && !renderer.guest; }

// The frame so far, then the report, in one write.
void sendWithFrame(const std::string& report) {
    if (report.empty()) return;
    renderFrame();
    renderer.out += report;
    sendToTerminal(renderer.out);
    renderer.out.clear();
    refreshTerminalRestore();
}

// A mark at a cell of the console: only while the terminal shows the
// console, since it belongs to a row there.
void sendMarkAt(int row, int column, const std::string& mark) {
    if (mark.empty() || renderer.noticeShown || renderer.rows < screenRows || renderer.columns < screenColumns)
        return;
    renderFrame();
    appendCursorMove(renderer.out, row, column);
    renderer.cursorRow = row;
    renderer.cursorColumn = column;
    renderer.out += mark;
    sendToTerminal(renderer.out);
    renderer.out.clear();
    refreshTerminalRestore();
}

void sendPromptTitle() {
    if (reports.promptTitle) return;
    reports.promptTitle = true;
    sendWithFrame(setTitle(reports.form, "zerak: " + reports.folder, renderer.utf8));
}

// The folder as zerak now stands in it, reported when it changed.
void reportFolder() {
    std::string folder = currentFolder();
    if (folder.empty() || folder == reports.folder) return;
    reports.folder = folder;
    reports.promptTitle = false;  // it names the folder
    sendWithFrame(folderReport(reports.form, reports.machine, folder));
}

}  // namespace

void passClipboardWrites(bool on) { reports.clipboard = on; }

void startHostReports() {
    HostNames names = hostNames();
    reports.form = reportFormFor(names.term.empty() ? nullptr : names.term.c_str(),
                                 names.tmux.c_str(), names.sty.c_str());
    reports.machine = names.machine;
    // The environment's word is the option's, for a user who wants it always.
    if (names.clipboard == "1") reports.clipboard = true;
    if (!reportsGo()) return;
    sendWhenRestoring(popTitle(reports.form));
    sendWithFrame(pushTitle(reports.form));
    reportFolder();
    sendPromptTitle();
}

void markEntryLogged(int row) {
    if (!reportsGo() || reports.promptMarked) return;
    reports.promptMarked = true;
    sendMarkAt(row, 1, promptMark(reports.form, 'A'));
    sendMarkAt(row, 5, promptMark(reports.form, 'B'));
}

void markEntryRuns() {
    if (!reportsGo()) return;
    reports.entryRuns = true;
    reports.lastStatus = 0;  // an entry of built-in words alone ends well
    sendMarkAt(cursorRow(), cursorColumn(), promptMark(reports.form, 'C'));
}

void markEntryEnds() {
    if (!reportsGo()) return;
    bool marked = reports.promptMarked, ran = reports.entryRuns;
    reports.promptMarked = reports.entryRuns = false;
    // An abandoned entry ends with no status: nothing of it ran.
    if (marked) sendMarkAt(cursorRow(), cursorColumn(), promptMark(reports.form, 'D', ran ? reports.lastStatus : -1));
    sendPromptTitle();
}

void hostReportsCommandStarts(const std::string& lineUtf8) {
    if (!reportsGo() || !reports.entryRuns) return;
    reports.promptTitle = false;
    sendWithFrame(setTitle(reports.form, lineUtf8, renderer.utf8));
}

void hostReportsCommandEnded(int status) {
    if (!reportsGo()) return;
    if (reports.entryRuns) reports.lastStatus = status;
    reportFolder();
}

void commandSetsTitle(const std::string& title) {
    if (!reportsGo()) return;
    reports.promptTitle = false;
    renderer.out += setTitle(reports.form, title, renderer.utf8);
}

void commandWritesClipboard(const std::string& request) {
    if (reportsGo() && reports.clipboard) renderer.out += clipboardWrite(reports.form, request);
}
