// Keys typed ahead and left unread by a command: what is read back from its
// terminal's queue once it has ended, matched against what was written to
// it, so that each key is decoded as of when it was typed, pasted text stays
// pasted text, and the emulator's own replies are dropped. Pure: the bytes
// come in, the keys go to the decoder given.
#include <string>
#include <vector>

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

bool isKey(char byte, unsigned char key) { return key != 0 && static_cast<unsigned char>(byte) == key; }

bool endsALine(char byte, const CommandModes& modes) {
    return byte == '\r' || byte == '\n' || isKey(byte, modes.endOfFile);
}

// A written byte at (piece, index), matched with a byte read back.
struct Match {
    std::size_t piece, index;
};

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
// rest, and an interrupt flushes what came before it. The line discipline
// may have edited a line that waits (an erase takes the character before it,
// a kill or a word erase more of its line, a literal-next key goes itself),
// but it adds nothing. So the two are walked from their ends: a byte read
// back that is the written byte goes with it, taking its piece's kind and
// time; a written byte that is not read back must have been edited away, by
// an editing key written after it on its line; and a byte read back that is
// neither is not zerak's and is dropped. The keys decoded are the written
// bytes (a carriage return, not the line feed it became); the emulator's
// replies among them are dropped.
void decodeReadBack(KeyDecoder& decoder, const std::string& readBack, const InputRecord& written,
                    const CommandModes& modes) {
    const auto& pieces = written.pieces;
    constexpr std::size_t wholeLine = static_cast<std::size_t>(-1);
    std::vector<Match> matches;  // newest first
    std::size_t left = readBack.size();
    std::size_t piece = pieces.size();
    std::size_t index = 0;  // bytes of pieces[piece - 1] not yet walked
    if (piece > 0) index = pieces[piece - 1].bytes.size();
    std::size_t erasable = 0;  // written characters an editing key after them took
    while (left > 0) {
        while (piece > 0 && index == 0) {
            --piece;
            if (piece > 0) index = pieces[piece - 1].bytes.size();
        }
        if (piece == 0) break;  // what is left was never written
        char byte = pieces[piece - 1].bytes[index - 1];
        if (sameByte(readBack[left - 1], byte, modes.endOfFile)) {
            matches.push_back({piece - 1, index - 1});
            --left;
            --index;
            if (endsALine(byte, modes)) erasable = 0;
            continue;
        }
        if (isKey(byte, modes.eraseKey) || isKey(byte, modes.literalNextKey)) {
            if (erasable != wholeLine && !isKey(byte, modes.literalNextKey)) ++erasable;
            --index;
        } else if (isKey(byte, modes.killKey) || isKey(byte, modes.wordEraseKey)) {
            erasable = wholeLine;
            --index;
        } else if (erasable > 0 && !endsALine(byte, modes)) {
            if (erasable != wholeLine) --erasable;
            --index;
        } else {
            --left;  // not written by zerak
        }
    }
    // Oldest first, in runs of one piece each.
    for (std::size_t m = matches.size(); m > 0;) {
        const Match& first = matches[m - 1];
        const InputPiece& source = pieces[first.piece];
        std::string keys;
        std::size_t last = first.index;
        for (; m > 0 && matches[m - 1].piece == first.piece; --m) {
            keys += source.bytes[matches[m - 1].index];
            last = matches[m - 1].index;
        }
        if (source.kind == InputKind::Reply) continue;
        decoder.feedRecorded(keys.data(), keys.size(), source.timeMs, source.kind == InputKind::Pasted);
        if (source.wholeKeys && last + 1 == source.bytes.size()) decoder.settle();
    }
    decoder.settle();
}

void decodeUnsentPieces(KeyDecoder& decoder, const std::deque<InputPiece>& pieces) {
    for (const InputPiece& piece : pieces) decodePiece(decoder, piece, 0);
    decoder.settle();
}
