// The bytes of zerak's reports to the host terminal (folder, prompt marks,
// title, clipboard) and which terminals take them. Never sends anything, and
// never lets a byte of a folder name or a command's text end a report early.
#include "console/model/terminal_reports.h"

#include <cstring>

namespace {

// Terminals of the xterm family, which ignore the strings they do not know.
const char* const plainFamilies[] = {
    "xterm", "tmux", "rxvt", "alacritty", "kitty", "foot", "wezterm", "vte", "gnome",
    "konsole", "iterm", "st-", "contour", "ghostty", "mintty", "putty",
};

bool startsWith(const char* text, const char* start) {
    return text && std::strncmp(text, start, std::strlen(start)) == 0;
}

const char stringTerminator[] = "\033\\";

// A report in the form the terminal takes: under screen, every string but
// the title goes through it as its own pass-through strings, each short
// enough for screen's buffer, ended by BEL inside them.
std::string framed(ReportForm form, const std::string& body) {
    if (form == ReportForm::None) return {};
    if (form == ReportForm::Plain) return "\033]" + body + stringTerminator;
    constexpr size_t chunk = 512;
    std::string whole = "\033]" + body + "\a";
    std::string out;
    for (size_t start = 0; start < whole.size(); start += chunk)
        out += "\033P" + whole.substr(start, chunk) + stringTerminator;
    return out;
}

bool unreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

void appendPercentEncoded(std::string& out, const std::string& text, bool keepSlashes) {
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char byte : text) {
        if (unreserved(byte) || (keepSlashes && byte == '/')) {
            out += static_cast<char>(byte);
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
}

// The length of the well-formed UTF-8 character at text[at], or 0; printable
// says whether it is no C1 control.
size_t utf8Length(const std::string& text, size_t at, bool& printable) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    char32_t value = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    bool invalid = value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
    printable = value >= 0xA0;
    return overlong || invalid ? 0 : length;
}

bool base64Byte(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '+' || byte == '/' || byte == '=';
}

}  // namespace

ReportForm reportFormFor(const char* term, const char* tmux, const char* sty) {
    if (tmux && *tmux) return ReportForm::Plain;
    if ((sty && *sty) || startsWith(term, "screen")) return ReportForm::Screen;
    for (const char* family : plainFamilies)
        if (startsWith(term, family)) return ReportForm::Plain;
    return ReportForm::None;
}

std::string folderReport(ReportForm form, const std::string& host, const std::string& folder) {
    std::string body = "7;file://";
    appendPercentEncoded(body, host, false);
    appendPercentEncoded(body, folder, true);
    return framed(form, body);
}

std::string promptMark(ReportForm form, char mark, int status) {
    std::string body = "133;";
    body += mark;
    if (mark == 'D' && status >= 0) body += ";" + std::to_string(status);
    return framed(form, body);
}

std::string pushTitle(ReportForm form) { return form == ReportForm::None ? std::string() : "\033[22;0t"; }

std::string popTitle(ReportForm form) { return form == ReportForm::None ? std::string() : "\033[23;0t"; }

std::string setTitle(ReportForm form, const std::string& title, bool utf8) {
    if (form == ReportForm::None) return {};
    constexpr size_t titleLimit = 512;
    std::string text;
    for (size_t at = 0; at < title.size() && text.size() < titleLimit;) {
        unsigned char byte = static_cast<unsigned char>(title[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
            ++at;
            continue;
        }
        bool printable = false;
        size_t length = byte >= 0x80 ? utf8Length(title, at, printable) : 0;
        if (utf8 && length > 0 && printable) text.append(title, at, length);
        else text += '?';
        at += length > 0 ? length : 1;
    }
    // The title is a string of the terminal's own, screen's too.
    return "\033]2;" + text + stringTerminator;
}

std::string clipboardWrite(ReportForm form, const std::string& request) {
    constexpr size_t clipboardLimit = 1 << 20;
    size_t separator = request.find(';');
    if (form == ReportForm::None || separator == std::string::npos || request.size() > clipboardLimit)
        return {};
    for (size_t i = 0; i < separator; ++i)
        if (!std::strchr("cpqs01234567", request[i]) || request[i] == '\0') return {};
    for (size_t i = separator + 1; i < request.size(); ++i)
        if (!base64Byte(static_cast<unsigned char>(request[i]))) return {};
    return framed(form, "52;" + request);
}
