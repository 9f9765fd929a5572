// Keys typed ahead and left unread by a command: what is read back from its
// terminal's queue once it has ended, matched against what was written to
// it, so that each key is decoded as of when it was typed, pasted text stays
// pasted text, and the emulator's own replies are dropped. Pure: the bytes
// come in, the keys go to the decoder given.
#include <string>

#include "console/run/run.h"

namespace {

// The terminal's queue holds 4 KB; a little more is kept for the bytes the
// line discipline dropped or changed on the way.
constexpr std::size_t recordLimit = 16384;

void decodePiece(KeyDecoder& decoder, const InputPiece& piece, std::size_t from) {
    if (piece.kind == InputKind::Reply || from >= piece.bytes.size()) return;
    decoder.feedRecorded(piece.bytes.data() + from, piece.bytes.size() - from, piece.timeMs,
                         piece.kind == InputKind::Pasted);
    if (piece.wholeKeys) decoder.settle();
}

// The line discipline turns a carriage return into a line feed, and keeps an
// end of file as a zero byte once the line discipline is made non-canonical.
bool sameByte(char readBack, char written, unsigned char endOfFile) {
    if (readBack == written) return true;
    if (readBack == '\n' && written == '\r') return true;
    return readBack == '\0' && written != '\0' && static_cast<unsigned char>(written) == endOfFile;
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

// What is read back is the end of what was written: the command read the
// rest, and an interrupt flushes what came before it. Each byte then takes
// its piece's kind and time. When the two do not agree (the line discipline
// edited a line), the bytes are decoded as typed now, without the replies.
void decodeReadBack(KeyDecoder& decoder, const std::string& readBack, const InputRecord& written,
                    unsigned char endOfFile, long long nowMs) {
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
        if (piece == 0 || !sameByte(readBack[left - 1], pieces[piece - 1].bytes[offset - 1], endOfFile)) {
            matched = false;
            break;
        }
        --left;
        --offset;
    }
    if (matched) {
        if (piece == 0) return;
        decodePiece(decoder, pieces[piece - 1], offset);
        for (std::size_t i = piece; i < pieces.size(); ++i) decodePiece(decoder, pieces[i], 0);
        decoder.settle();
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
    decoder.feedRecorded(keys.data(), keys.size(), nowMs, false);
    decoder.settle();
}

void decodeUnsentPieces(KeyDecoder& decoder, const std::deque<InputPiece>& pieces) {
    for (const InputPiece& piece : pieces) decodePiece(decoder, piece, 0);
    decoder.settle();
}
