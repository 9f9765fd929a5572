// The in-memory command channel, for the unit tests only: a command is a
// script of steps over a terminal queue, keys typed during it come from the
// script, time is the test clock, which a wait with nothing to report moves
// on by its timeout. With no script, the command runner is called and the
// command ends at once.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/system/memory/memory_console.h"
#include "console/system/system.h"

namespace {

struct MemoryCommand {
    std::vector<TestCommandStep> script;  // the next command's
    std::vector<TestCommandStep> steps;   // the running command's
    std::size_t step = 0;
    long long sleepUntilUs = -1;
    std::string queue;   // written to its terminal and not yet taken
    std::string read;    // what it took
    std::string written;
    std::string output;  // written by it and not yet read
    std::string typed;   // typed by the user and not yet read
    std::string report;  // what it hands back
    bool signalKeys = true;
    bool ended = false;
    bool endTold = false;
    bool resizePending = false;
    int terminations = 0, kills = 0;  // by the way out
};

MemoryCommand command;

bool atStep(TestCommandStep::Kind kind) {
    return command.step < command.steps.size() && command.steps[command.step].kind == kind;
}

// Takes the steps that can be taken now; stops at one that waits.
void advanceScript() {
    while (!command.ended) {
        if (command.step == command.steps.size()) {
            command.ended = true;
            break;
        }
        const TestCommandStep& step = command.steps[command.step];
        if (step.kind == TestCommandStep::Output) {
            command.output += step.bytes;
        } else if (step.kind == TestCommandStep::Type) {
            command.typed += step.bytes;
        } else if (step.kind == TestCommandStep::Inject) {
            command.queue += step.bytes;
        } else if (step.kind == TestCommandStep::ReadLine) {
            std::size_t end = command.queue.find_first_of("\r\n\004");
            if (end == std::string::npos) return;
            command.read += command.queue.substr(0, end + 1);
            command.queue.erase(0, end + 1);
        } else if (step.kind == TestCommandStep::ReadKeys) {
            if (command.queue.empty()) return;
            command.read += command.queue;
            command.queue.clear();
        } else if (step.kind == TestCommandStep::AwaitInput) {
            if (command.queue.empty()) return;
        } else if (step.kind == TestCommandStep::Resize) {
            setTestTerminalSize(step.rows, step.columns);
            command.resizePending = true;
        } else if (step.kind == TestCommandStep::Sleep) {
            if (command.sleepUntilUs < 0) command.sleepUntilUs = monotonicMicroseconds() + step.milliseconds * 1000;
            if (monotonicMicroseconds() < command.sleepUntilUs) return;
            command.sleepUntilUs = -1;
        }
        ++command.step;
    }
}

RunEvents eventsNow(bool wantOutput, bool wantToWrite, bool wantKeys) {
    RunEvents events;
    events.keys = wantKeys && !command.typed.empty();
    events.output = wantOutput && !command.output.empty();
    events.commandWritable = wantToWrite;
    events.signalled = (command.ended && !command.endTold) || command.resizePending;
    command.resizePending = false;
    return events;
}

bool anything(const RunEvents& events) {
    return events.keys || events.output || events.commandWritable || events.signalled;
}

}  // namespace

void setTestCommand(const std::vector<TestCommandStep>& steps) {
    command.script = steps;
}

std::string testCommandRead() { return command.read; }

std::string testCommandWritten() { return command.written; }

void setTestCommandSignalKeys(bool on) { command.signalKeys = on; }

void startCommand(const CommandStart& start, const InterpreterSession& session) {
    std::vector<TestCommandStep> script;
    script.swap(command.script);
    bool signalKeys = command.signalKeys;
    command = MemoryCommand();
    command.signalKeys = signalKeys;
    command.steps = script;
    command.report = runTestCommandRunner(start.line, session, script.empty());
}

void prepareForNextCommand() {}

RunEvents waitForRunEvents(long long timeoutMicroseconds, bool wantOutput, bool wantToWrite, bool wantKeys) {
    advanceScript();
    RunEvents events = eventsNow(wantOutput, wantToWrite, wantKeys);
    if (anything(events)) return events;
    // Time passes up to the timeout or the end of the step that sleeps.
    long long wait = timeoutMicroseconds;
    if (command.sleepUntilUs >= 0) {
        long long sleepLeft = command.sleepUntilUs - monotonicMicroseconds();
        if (wait < 0 || sleepLeft < wait) wait = sleepLeft;
    }
    if (wait < 0) {
        std::fprintf(stderr, "memory console: a command's run waits with nothing to come\n");
        std::abort();
    }
    advanceTestClockMicroseconds(wait);
    advanceScript();
    return eventsNow(wantOutput, wantToWrite, wantKeys);
}

std::size_t readTypedBytes(char* bytes, std::size_t size) {
    std::size_t count = command.typed.copy(bytes, size);
    command.typed.erase(0, count);
    return count;
}

long readCommandOutput(char* bytes, std::size_t size) {
    std::size_t count = command.output.copy(bytes, size);
    command.output.erase(0, count);
    return static_cast<long>(count);
}

std::size_t writeToCommand(const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        command.written += bytes[i];
        // An interrupt flushes what waited and ends the command, as a shell's
        // line discipline and a command's default action do.
        if (command.signalKeys && (bytes[i] == 3 || bytes[i] == 28)) {
            command.queue.clear();
            command.ended = true;
        } else {
            command.queue += bytes[i];
        }
    }
    return length;
}

bool readCommandModes(CommandModes& modes) {
    modes = CommandModes();
    modes.linesAtATime = !atStep(TestCommandStep::ReadKeys);
    modes.signalKeys = command.signalKeys;
    return true;
}

// As a line discipline counts what waits unread: whole lines only, so that a
// line begun (pushed by the command itself, say) is no line to read.
bool commandWaitsForInput() {
    if (atStep(TestCommandStep::ReadLine)) return command.queue.find_first_of("\r\n\004") == std::string::npos;
    return atStep(TestCommandStep::AwaitInput) && command.queue.empty();
}

void continueStoppedCommand() {}

int lastCommandStatus() { return 0; }

// A scripted command ignores the polite end and takes the forceful one.
void endCommandProcesses(bool forcefully) {
    ++(forcefully ? command.kills : command.terminations);
    if (forcefully) command.ended = true;
}

int testCommandEndings(bool forcefully) { return forcefully ? command.kills : command.terminations; }

bool commandHasEnded() {
    if (!command.ended || command.endTold) return false;
    command.endTold = true;
    return true;
}

void commandIsOver() {}

bool openUnreadInput() { return true; }

std::size_t readUnreadInput(char* bytes, std::size_t size) {
    std::size_t count = command.queue.copy(bytes, size);
    command.queue.erase(0, count);
    return count;
}

std::string takeCommandReport() { return command.report; }

void retireCommand() { command.steps.clear(); }
