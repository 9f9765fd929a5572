// A command's run, shared by the files that make it up: the run's one state,
// the input on its way to the command and what was written to it, and the
// steps that pass keys to the command (command_input.cpp), read back what it
// left unread (read_back.cpp) and run it (command_run.cpp). Portable: the
// system is reached only through system.h.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "console/console.h"
#include "console/keys/key_decoder.h"
#include "console/system/system.h"

// Bytes on their way to a command, or written to it: what they are and when
// they were read from the keyboard, so that what the command leaves unread
// comes back as the keys they were (the emulator's replies are no keys).
enum class InputKind : unsigned char { Typed, Pasted, Reply };
struct InputPiece {
    std::string bytes;
    InputKind kind = InputKind::Typed;
    long long timeMs = 0;    // when it was read from the keyboard
    bool wholeKeys = false;  // it ends at the end of a key (keys zerak had decoded)
};
// What was written to the command, newest last, kept to about what its
// terminal's queue can hold.
struct InputRecord {
    std::deque<InputPiece> pieces;
    std::size_t bytes = 0;
    void add(const InputPiece& piece);
};

// Keys wait for the command to read: it is looked at this long after it
// starts or has taken a line, then ever less often up to the longest
// interval, so that nothing spins while a command that never reads runs. A
// reader that takes line after line (a paste into "cat") is back in its read
// within the first interval.
constexpr long long readerCheckAtStartUs = 5000;
constexpr long long readerCheckFirstUs = 100;
constexpr long long readerCheckLongestUs = 200000;
// The way out of a command that no key ends (it ignores or blocks the
// interrupt): this many Ctrl-C typed within wayOutMs end it (SIGTERM), and
// one more after that ends it forcefully (SIGKILL).
constexpr int wayOutInterrupts = 3;
constexpr long long wayOutMs = 1000;
// Input waiting for the command beyond this many bytes, or keys typed and
// not yet encoded beyond what the key queue holds less one read, stop the
// reading of the user's terminal, so that nothing is dropped.
constexpr std::size_t inputBackedUpBytes = 262144;
constexpr std::size_t typedBytesReadAtOnce = 16384;

struct CommandRun {
    // Keys zerak read before the command started are held until the command
    // reads: all at once when it reads keys one by one (the line discipline
    // made non-canonical), a line at a time while one of its processes waits
    // in a read of a line. A command that never reads must not have them
    // echoed onto its output. Keys typed meanwhile queue behind them.
    // The held keys stay in the key decoder's queue, at its front, until they
    // are given: a long paste waiting there is not moved for every line of it
    // that runs.
    std::size_t heldKeysLeft = 0;
    bool heldKeysGiven = false;
    long long nextReaderCheckUs = 0;  // monotonic
    long long readerCheckIntervalUs = readerCheckFirstUs;
    // Input waiting for the command: keys given or typed, in order.
    std::deque<InputPiece> keysToSend;
    std::size_t bytesToSend = 0;
    // Who takes the waiting keys now, and whether a line reader is in the
    // middle of a line: it was seen waiting in a read and has not had a line
    // end since, so what is typed goes to it at once.
    enum class Reader { None, Raw, Line };
    Reader reader = Reader::None;
    bool lineReaderWaits = false;
    InputRecord written;
    bool keysSent = false;
    long long lastKeysWrittenMs = 0;
    // Keys typed while it runs, decoded and not yet encoded for it (the key
    // decoder puts them here); what it asked its terminal to send (the host
    // is asked the same); whether a paste's start has gone to it (its markers
    // go only if it asked for them).
    std::deque<DecodedKey> typedKeys;
    TerminalInputModes inputModes;
    bool pasteOpen = false;
    bool exited = false;
    bool frameDue = false;
    long long lastFrameMs = 0;
    std::size_t bytesThisFrame = 0;
    long long answersUntilMs = 0;  // a frame after keys went
    long long drawAnswerAtUs = 0;  // 0: no answer waits
    long long restUntilUs = 0;
    bool terminalWritable = false;  // the terminal takes more of a frame that waits
    int resizesSeen = 0;
    // The way out: when the last interrupt keys were typed, and whether the
    // command was told to end.
    long long interruptsMs[wayOutInterrupts] = {};
    int interruptsTyped = 0;
    bool toldToEnd = false;
};

// ---- Keys for the command (command_input.cpp) -----------------------------------
// Takes the keys zerak read before the start as held.
void holdKeysTypedAhead(CommandRun& run);
// Whether input waits for the command, and whether it may be written now.
bool keysWait(const CommandRun& run);
bool keysCanBeWritten(const CommandRun& run);
// Whether so much input waits for the command that no more is read from the
// user's terminal until it takes some: the terminal keeps the rest, as it
// does for a command of its own that reads slowly.
bool keysBackedUp(const CommandRun& run);
// What the user typed during the run, read as it comes: signal keys go at
// once, the rest is decoded (pasted text told from typing) and waits for a
// reader, which gets it encoded in the modes it has then.
void takeTypedBytes(CommandRun& run, char* bytes, std::size_t length);
// A lone Esc, or a sequence torn off, becomes a whole key once its time is up.
void expirePendingKey();
// Writes the emulator's replies, then the waiting keys to whoever reads them.
void writeInputToCommand(CommandRun& run);
// At the end: what the command left unread and what never went, back to the
// key decoder in the order it was typed.
void giveBackUnusedKeys(CommandRun& run);

// ---- Output (command_run.cpp) ----------------------------------------------------
// Takes what the command wrote into the emulator, and asks the host terminal
// for what the command asks of its own (the mouse, focus, the keypad).
void readOutput(CommandRun& run);

// ---- Reading back (unread_input.cpp, read_back.cpp) -------------------------------
// What the command left unread on its terminal, as raw bytes; keys written
// lately may still be on their way, and are waited for a moment. False when
// it cannot be read back.
bool takeUnreadInput(bool keysWrittenLately, std::string& unread);
// What the command left unread (the end of what was written to it) decoded
// as the keys it was, each as of when it was typed; the emulator's replies
// among it are dropped. Only what zerak wrote can come back: a byte that is
// not the unread end of what was written, as the line discipline's editing
// (modes) left it, was put there by someone else (a command pushing input
// into its own terminal) and is dropped.
void decodeReadBack(KeyDecoder& decoder, const std::string& readBack, const InputRecord& written,
                    const CommandModes& modes);
// Decodes pieces that were never written (held up behind held keys).
void decodeUnsentPieces(KeyDecoder& decoder, const std::deque<InputPiece>& pieces);
