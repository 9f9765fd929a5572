// What zerak tells the host terminal besides the screen: the folder (OSC 7),
// the marks of prompts and commands (OSC 133), the window title, and a
// command's clipboard writes (OSC 52). Pure: it makes the bytes and decides
// which terminals take them; the frame carries them out.
#pragma once

#include <string>

// How the host terminal takes these reports.
enum class ReportForm {
    None,    // not at all: the Linux console, vt100, dumb and the unknown
    Plain,   // as they are: the xterm family, tmux and what names itself so
    Screen,  // screen: the title as it is, the rest wrapped so that it passes on
};

// The form for a terminal named by TERM, with TMUX and STY as the
// environment has them (null when unset).
ReportForm reportFormFor(const char* term, const char* tmux, const char* sty);

// OSC 7 for a folder on the host: file://HOST/PATH with every byte outside
// the unreserved characters and "/" percent-encoded.
std::string folderReport(ReportForm form, const std::string& host, const std::string& folder);

// OSC 133 marks: 'A' the prompt, 'B' the typed line, 'C' the output; 'D' the
// end, with the status of the last command (a negative status: none).
std::string promptMark(ReportForm form, char mark, int status = -1);

// The title: pushed at the start, set, popped on the way out. The title's
// text has every control character replaced by "?" (it is UTF-8 when utf8,
// else plain ASCII with "?" for the rest).
std::string pushTitle(ReportForm form);
std::string popTitle(ReportForm form);
std::string setTitle(ReportForm form, const std::string& title, bool utf8);

// A command's OSC 52 string (what came between "ESC ] 52 ;" and its end):
// the clipboard write to pass on, or empty when it is not a well-formed
// write (a request to read the clipboard is never one).
std::string clipboardWrite(ReportForm form, const std::string& request);
