// What the command field's Tab and history search cost in the editor itself,
// over the in-memory console (no disk, no terminal): Tab in a folder of
// 100,000 names (the common part, then a cycle step), and Ctrl-R and F8 over
// a kept history of 10,000 lines, each the worst case of a full pass.
// Run by bench/editor.sh; prints microseconds per key.
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"
#include "entry/entry.h"

namespace {

double microsecondsFor(const std::vector<Text>& keys, int rounds) {
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        moveCursor(screenRows, 1);
        writeText("\xcd\xcd> ");
        for (const Text& key : keys) queueTestKey(key);
        queueTestKey("\x1b");  // the line emptied
        queueTestKey("\x1b");  // and the entry given up
        editLine("", commandLineField, 0);
    }
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

}  // namespace

int main() {
    openMemoryConsole();
    liveClock = 0;
    std::vector<std::pair<std::string, bool>> names;
    for (int i = 0; i < 100000; ++i) names.emplace_back("file" + std::to_string(100000 + i) + ".txt", i % 10 == 0);
    setTestFolder(".", names);
    for (int i = 0; i < keptHistorySize; ++i)
        keepLine(Text("make -C src/module" + std::to_string(i) + " all install DESTDIR=/tmp/stage"));

    const int rounds = 20;
    const double nothingTyped = microsecondsFor({Text("c"), Text("a"), Text("t"), Text(" ")}, rounds);
    const double tab = microsecondsFor({Text("c"), Text("a"), Text("t"), Text(" "), Text("\t")}, rounds) - nothingTyped;
    std::vector<Text> cycle = {Text("c"), Text("a"), Text("t"), Text(" "), Text("\t")};
    for (int i = 0; i < 100; ++i) cycle.push_back(Text("\t"));
    const double tabTab = (microsecondsFor(cycle, rounds) - nothingTyped - tab) / 100;
    const double narrowTab =
        microsecondsFor({Text("c"), Text("a"), Text("t"), Text(" "), Text("f"), Text("i"), Text("l"), Text("e"),
                         Text("1"), Text("9"), Text("9"), Text("\t")}, rounds) - nothingTyped;
    // Ctrl-R for a text no line holds: every line looked at, for each key.
    const double search = microsecondsFor({Text("\x12"), Text("q")}, rounds);
    // F8 with a prefix no line has: every line looked at.
    const double recall = microsecondsFor({Text("q"), Text("\0B", 2)}, rounds);
    std::printf("Tab, 100,000 names, nothing typed: %.0f us\n", tab);
    std::printf("Tab again (the next match):        %.1f us\n", tabTab);
    std::printf("Tab, 100,000 names, 'file199' typed: %.0f us (with typing the prefix)\n", narrowTab);
    std::printf("Ctrl-R key, 10,000 lines, no match: %.0f us\n", search);
    std::printf("F8, 10,000 lines, no match:         %.0f us\n", recall);
    return 0;
}
