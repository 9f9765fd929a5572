// The input of a command's run: the keys typed ahead of it, held until it
// reads; what the user types while it runs (signal keys at once, the rest
// decoded, pasted text told from typing); who takes the keys that wait, and
// when, each encoded in the command's modes as it goes; and at the end, what
// it left unread and what never went, back to the key decoder. Every key
// typed during a run passes takeTypedBytes and the key decoder; every byte
// that waits for the command is in CommandRun::keysToSend.
#include <string>
#include <vector>

#include "console/internal.h"
#include "console/emulation/emulation.h"
#include "console/model/renderer.h"
#include "console/run/run.h"

namespace {

bool keysAreHeld(const CommandRun& run) { return run.heldKeysLeft > 0; }

// Nothing is dropped: reading stops while much waits (keysBackedUp).
void queueForCommand(CommandRun& run, InputPiece piece) {
    if (piece.bytes.empty()) return;
    run.bytesToSend += piece.bytes.size();
    run.keysToSend.push_back(std::move(piece));
}

// Held keys in pieces of one kind; a key with an escape in it ends its piece,
// so that keys read back later do not join the keys after them.
void giveHeldKeys(CommandRun& run, bool oneLine) {
    std::deque<InputPiece> given;
    long long now = monotonicMilliseconds();
    CommandModes modes;
    unsigned char erase = readCommandModes(modes) ? modes.erase : 0x7f;
    while (keysAreHeld(run)) {
        DecodedKey decoded = keyDecoder().takeDecodedKey();
        InputKind kind = decoded.pasted ? InputKind::Pasted : InputKind::Typed;
        const std::string& key = decoded.text;
        --run.heldKeysLeft;
        run.heldKeysGiven = true;
        bool escapeBefore = !given.empty() && given.back().bytes.find('\033') != std::string::npos;
        if (given.empty() || given.back().kind != kind || escapeBefore)
            given.push_back({std::string(), kind, now, true});
        appendKeyForCommand(given.back().bytes, decoded, erase);
        if (oneLine && key.size() == 1 && (key[0] == 13 || key[0] == 4)) break;
    }
    // Ahead of the keys typed while they were held.
    for (auto piece = given.rbegin(); piece != given.rend(); ++piece) {
        run.bytesToSend += piece->bytes.size();
        run.keysToSend.push_front(std::move(*piece));
    }
    run.keysSent = true;
}

// Keys, held or typed meanwhile, go once the command reads: a raw reader
// takes them all; a line reader once one of its processes waits in a read
// with no whole line left unread: held keys a line each time, then what was
// typed meanwhile, as it comes, up to a piece that ends a line. A command
// that never reads (the status line's "cd", a sleep) has none of them echoed
// onto its output: they come back to the prompt when it ends.
void offerKeysToAReader(CommandRun& run) {
    run.reader = CommandRun::Reader::None;
    if (!keysWait(run)) return;
    CommandModes modes;
    if (!readCommandModes(modes)) return;
    if (!modes.linesAtATime) {
        // What it wrote before it read (its modes) is taken first: the held
        // keys are encoded in them.
        if (keysAreHeld(run)) readOutput(run);
        if (keysAreHeld(run)) giveHeldKeys(run, false);
        run.lineReaderWaits = false;
        run.reader = CommandRun::Reader::Raw;
        return;
    }
    if (!run.lineReaderWaits) {
        long long now = monotonicMicroseconds();
        if (now < run.nextReaderCheckUs) return;
        bool reading = commandWaitsForInput();
        if (reading) {
            run.readerCheckIntervalUs = readerCheckFirstUs;
        } else if (run.readerCheckIntervalUs < readerCheckLongestUs) {
            run.readerCheckIntervalUs *= 2;
            if (run.readerCheckIntervalUs > readerCheckLongestUs) run.readerCheckIntervalUs = readerCheckLongestUs;
        }
        run.nextReaderCheckUs = now + run.readerCheckIntervalUs;
        if (!reading) return;
        run.lineReaderWaits = true;
        if (keysAreHeld(run)) giveHeldKeys(run, true);
    }
    run.reader = CommandRun::Reader::Line;
}

// The keys typed while it runs, encoded once a reader takes them, in the
// modes the command has then (what it wrote before it read is taken first),
// in pieces of typed and pasted text; the mouse's and focus reports go as
// replies, which never come back as keys. A paste reaches the command framed
// by its markers when it asked for them, else as its text alone.
void encodeTypedKeys(CommandRun& run) {
    if (run.typedKeys.empty()) return;
    // Typed characters go as themselves in any mode: only other keys (and
    // pastes, framed or not) wait for the output, which would cost a read on
    // the way from a key to its echo.
    for (const DecodedKey& key : run.typedKeys) {
        KeyName name = key.stroke.name;
        if (key.pasted || (name != KeyName::Character && name != KeyName::Bytes && name != KeyName::Backspace)) {
            readOutput(run);
            break;
        }
    }
    long long now = monotonicMilliseconds();
    CommandModes modes;
    unsigned char erase = readCommandModes(modes) ? modes.erase : 0x7f;
    InputPiece piece{std::string(), InputKind::Typed, now, false};
    auto add = [&](InputKind kind, const DecodedKey& key) {
        std::string bytes;
        appendKeyForCommand(bytes, key, erase);
        if (bytes.empty()) return;
        if (kind != piece.kind) {
            queueForCommand(run, std::move(piece));
            piece = {std::string(), kind, now, false};
        }
        piece.bytes += bytes;
    };
    auto marker = [&](KeyName name) {
        DecodedKey key;
        key.stroke.name = name;
        run.pasteOpen = name == KeyName::PasteStart;
        add(InputKind::Pasted, key);
    };
    for (const DecodedKey& key : run.typedKeys) {
        KeyName name = key.stroke.name;
        if (name == KeyName::PasteStart || name == KeyName::PasteEnd) {
            if (run.pasteOpen != (name == KeyName::PasteStart)) marker(name);
        } else if (isReport(name)) {
            add(InputKind::Reply, key);
        } else {
            if (key.pasted != run.pasteOpen) marker(key.pasted ? KeyName::PasteStart : KeyName::PasteEnd);
            add(key.pasted ? InputKind::Pasted : InputKind::Typed, key);
        }
    }
    run.typedKeys.clear();
    queueForCommand(run, std::move(piece));
}

// While keys wait, a signal key (Ctrl-C) still goes to the command at
// once, and so do Ctrl-S and Ctrl-Q while they stop and start its output;
// the line discipline takes them, so they are no keys to queue or read back.
// The line a signal key interrupts is over.
std::size_t sendSignalKeysAhead(CommandRun& run, char* bytes, std::size_t length) {
    CommandModes modes;
    if (!readCommandModes(modes)) return length;
    if (!modes.signalKeys && !modes.flowControl) return length;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        bool signal = modes.signalKeys && byte != 0 &&
                      (byte == modes.interrupt || byte == modes.quit || byte == modes.suspend);
        bool flow = modes.flowControl && byte != 0 && (byte == modes.stop || byte == modes.start);
        if (signal || flow) {
            writeToCommand(&bytes[i], 1);
            if (signal) run.lineReaderWaits = false;
        } else {
            bytes[kept++] = bytes[i];
        }
    }
    return kept;
}

// Zerak has no job control, so a command that stops (kill -STOP, Ctrl-Z)
// would wait for ever and hold its pending Ctrl-C: a stop further down is
// undone when the user types a key that signals, so that the key can act.
bool typedASignalKey(const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (bytes[i] == 3 || bytes[i] == 0x1C || bytes[i] == 0x1A) return true;
    return false;
}

// Writes what the command takes of pending; what went is recorded as kind.
// Returns false when its terminal is full: the rest goes with the next turn.
bool writeRecorded(CommandRun& run, std::string& pending, InputKind kind, long long timeMs, bool wholeKeys) {
    while (!pending.empty()) {
        std::size_t count = writeToCommand(pending.data(), pending.size());
        if (count == 0) return false;
        run.written.add({pending.substr(0, count), kind, timeMs, wholeKeys && count == pending.size()});
        pending.erase(0, count);
    }
    return true;
}

// Ctrl-C typed (not pasted) counts towards the way out, whatever the command
// made of the key: it is the one a user presses again and again when a
// command does not end.
void takeTheWayOut(CommandRun& run, const char* bytes, std::size_t length, long long now) {
    if (keyDecoder().isPasting() || std::string(bytes, length).find("\033[200~") != std::string::npos) return;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] != 3) continue;
        if (run.toldToEnd) {
            endCommandProcesses(true);
            continue;
        }
        for (int k = 1; k < wayOutInterrupts; ++k) run.interruptsMs[k - 1] = run.interruptsMs[k];
        run.interruptsMs[wayOutInterrupts - 1] = now;
        if (++run.interruptsTyped >= wayOutInterrupts && now - run.interruptsMs[0] <= wayOutMs) {
            endCommandProcesses(false);
            run.toldToEnd = true;
        }
    }
}

}  // namespace

void holdKeysTypedAhead(CommandRun& run) {
    run.heldKeysLeft = keyDecoder().keyCount();
    // Keys typed from now on go to the command, decoded as the held ones were.
    keyDecoder().divertTo(&run.typedKeys);
    run.lastKeysWrittenMs = monotonicMilliseconds();
    run.nextReaderCheckUs = monotonicMicroseconds() + readerCheckAtStartUs;
}

bool keysWait(const CommandRun& run) {
    return keysAreHeld(run) || !run.keysToSend.empty() || !run.typedKeys.empty();
}

bool keysBackedUp(const CommandRun& run) {
    return run.bytesToSend >= inputBackedUpBytes ||
           run.typedKeys.size() + typedBytesReadAtOnce > KeyDecoder::maxKeys;
}

bool keysCanBeWritten(const CommandRun& run) {
    return run.reader != CommandRun::Reader::None && !run.keysToSend.empty();
}

void takeTypedBytes(CommandRun& run, char* bytes, std::size_t length) {
    long long now = monotonicMilliseconds();
    takeTheWayOut(run, bytes, length, now);
    if (typedASignalKey(bytes, length)) continueStoppedCommand();
    length = sendSignalKeysAhead(run, bytes, length);
    keyDecoder().feed(bytes, length, now);
    run.keysSent = true;
}

void expirePendingKey() {
    long long now = monotonicMilliseconds();
    if (keyDecoder().millisecondsUntilExpiry(now) == 0) keyDecoder().expire(now);
}

void writeInputToCommand(CommandRun& run) {
    if (!emulatorReplies().empty())
        writeRecorded(run, emulatorReplies(), InputKind::Reply, monotonicMilliseconds(), false);
    offerKeysToAReader(run);
    if (run.reader != CommandRun::Reader::None && !keysAreHeld(run)) encodeTypedKeys(run);
    bool wrote = false;
    while (keysCanBeWritten(run)) {
        // Held keys are given a line at a time; what was typed meanwhile
        // waits behind those not yet given.
        if (!run.keysToSend.front().wholeKeys && keysAreHeld(run)) break;
        InputPiece& piece = run.keysToSend.front();
        std::size_t before = piece.bytes.size();
        bool endsALine = run.reader == CommandRun::Reader::Line &&
                         piece.bytes.find_first_of("\r\n\004") != std::string::npos;
        bool whole = writeRecorded(run, piece.bytes, piece.kind, piece.timeMs, piece.wholeKeys);
        run.bytesToSend -= before - piece.bytes.size();
        wrote = wrote || before != piece.bytes.size();
        if (!whole) break;
        run.keysToSend.pop_front();
        if (endsALine) {
            // It reads no more until it is seen waiting again.
            run.lineReaderWaits = false;
            run.reader = CommandRun::Reader::None;
        }
    }
    if (wrote) {
        run.lastKeysWrittenMs = monotonicMilliseconds();
        run.answersUntilMs = run.lastKeysWrittenMs + frameMilliseconds;
    }
}

void giveBackUnusedKeys(CommandRun& run) {
    // Back in the order they were typed: what the command left unread, the
    // held keys given but not yet written (they lead what waits to be
    // written), the held keys not given, and what was typed meanwhile. The
    // held keys not given are still at the front of the queue; only when
    // some were given can anything come back that goes before them.
    keyDecoder().divertTo(nullptr);
    std::vector<DecodedKey> notGiven;
    if (run.heldKeysGiven) {
        for (; run.heldKeysLeft > 0; --run.heldKeysLeft) notGiven.push_back(keyDecoder().takeDecodedKey());
    }
    CommandModes modes;
    if (run.keysSent && readCommandModes(modes)) {
        // Bytes written to the command's terminal reach its queue a moment later.
        bool recent = monotonicMilliseconds() - run.lastKeysWrittenMs < 50;
        std::string unread;
        if (takeUnreadInput(recent, unread))
            decodeReadBack(keyDecoder(), unread, run.written, modes);
    }
    std::deque<InputPiece> givenUnwritten;
    while (!run.keysToSend.empty() && run.keysToSend.front().wholeKeys) {
        givenUnwritten.push_back(std::move(run.keysToSend.front()));
        run.keysToSend.pop_front();
    }
    decodeUnsentPieces(keyDecoder(), givenUnwritten);
    for (const DecodedKey& held : notGiven) keyDecoder().putBack(held);
    decodeUnsentPieces(keyDecoder(), run.keysToSend);
    for (const DecodedKey& key : run.typedKeys) keyDecoder().putBack(key);
    run.typedKeys.clear();
}
