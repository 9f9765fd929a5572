// Keys typed ahead and left unread by a command: read back from its
// pseudo-terminal's queue once it has ended and matched against what was
// written to it, so that each key is decoded as of when it was typed, pasted
// text stays pasted text, and the emulator's own replies are dropped.
#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "console/core.h"
#include "console/system/posix/command.h"
#include "console/system/system.h"

namespace {

// The terminal's queue holds 4 KB; a little more is kept for the bytes the
// line discipline dropped or changed on the way.
constexpr std::size_t recordLimit = 16384;

void decodePiece(const InputPiece& piece, std::size_t from) {
    if (piece.kind == InputKind::Reply || from >= piece.bytes.size()) return;
    keyDecoder().feedRecorded(piece.bytes.data() + from, piece.bytes.size() - from, piece.timeMs,
                              piece.kind == InputKind::Pasted);
    if (piece.wholeKeys) keyDecoder().settle();
}

// The line discipline turns a carriage return into a line feed, and keeps an
// end of file as a zero byte once the line discipline is made non-canonical.
bool sameByte(char readBack, char written, const struct termios& modes) {
    if (readBack == written) return true;
    if (readBack == '\n' && written == '\r') return true;
    return readBack == '\0' && written != '\0' && static_cast<cc_t>(written) == modes.c_cc[VEOF];
}

// What is read back is the end of what was written: the command read the
// rest, and an interrupt flushes what came before it. Each byte then takes
// its piece's kind and time. When the two do not agree (the line discipline
// edited a line), the bytes are decoded as typed now, without the replies.
void decodeReadBack(const std::string& readBack, const InputRecord& written, const struct termios& modes) {
    const auto& pieces = written.pieces;
    std::size_t left = readBack.size();
    std::size_t piece = pieces.size();
    std::size_t offset = 0;  // within pieces[piece - 1], counted from its start
    bool matched = true;
    if (piece > 0) offset = pieces[piece - 1].bytes.size();
    while (left > 0) {
        while (piece > 0 && offset == 0) {
            --piece;
            if (piece > 0) offset = pieces[piece - 1].bytes.size();
        }
        if (piece == 0 || !sameByte(readBack[left - 1], pieces[piece - 1].bytes[offset - 1], modes)) {
            matched = false;
            break;
        }
        --left;
        --offset;
    }
    if (matched) {
        if (piece == 0) return;
        decodePiece(pieces[piece - 1], offset);
        for (std::size_t i = piece; i < pieces.size(); ++i) decodePiece(pieces[i], 0);
        keyDecoder().settle();
        return;
    }
    std::string keys = readBack;
    std::size_t searchFrom = 0;
    for (const InputPiece& p : pieces) {
        if (p.kind != InputKind::Reply || p.bytes.empty()) continue;
        std::size_t at = keys.find(p.bytes, searchFrom);
        if (at == std::string::npos) continue;
        keys.erase(at, p.bytes.size());
        searchFrom = at;
    }
    keyDecoder().feedRecorded(keys.data(), keys.size(), monotonicMilliseconds(), false);
    keyDecoder().settle();
}

}  // namespace

void InputRecord::add(const InputPiece& piece) {
    if (piece.bytes.empty()) return;
    pieces.push_back(piece);
    bytes += piece.bytes.size();
    while (bytes > recordLimit && pieces.size() > 1) {
        bytes -= pieces.front().bytes.size();
        pieces.pop_front();
    }
}

// Keys the command left unread are still in the pseudo-terminal's queue; with
// the line discipline made non-canonical they can be read back. Bytes written
// to the pseudo-terminal reach that queue a moment later, so reads go on until
// a few of them, some milliseconds apart, find nothing; keys written long
// before the command ended are all there at the first read.
void recoverTypeAhead(int slaveDescriptor, long long lastKeysWritten, const InputRecord& written) {
    struct termios modes{};
    if (tcgetattr(slaveDescriptor, &modes) != 0) return;
    struct termios commandModes = modes;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modes.c_cc[VMIN] = 0;
    modes.c_cc[VTIME] = 0;
    if (tcsetattr(slaveDescriptor, TCSANOW, &modes) != 0) return;
    int flags = fcntl(slaveDescriptor, F_GETFL);
    fcntl(slaveDescriptor, F_SETFL, flags | O_NONBLOCK);
    bool recent = monotonicMilliseconds() - lastKeysWritten < 50;
    int quietReadsNeeded = recent ? 3 : 1;
    long pauseNanoseconds = recent ? 20 * 1000000L : 2 * 1000000L;
    int quietReads = 0;
    std::string readBack;
    while (quietReads < quietReadsNeeded) {
        char bytes[4096];
        ssize_t n = read(slaveDescriptor, bytes, sizeof bytes);
        if (n > 0) {
            if (readBack.size() < 4 * recordLimit) readBack.append(bytes, static_cast<size_t>(n));
            quietReads = 0;
        } else {
            ++quietReads;
            struct timespec pause = {0, pauseNanoseconds};
            if (quietReads < quietReadsNeeded) nanosleep(&pause, nullptr);
        }
    }
    decodeReadBack(readBack, written, commandModes);
}

void decodeUnsentPieces(const std::deque<InputPiece>& pieces) {
    for (const InputPiece& piece : pieces) decodePiece(piece, 0);
    keyDecoder().settle();
}
