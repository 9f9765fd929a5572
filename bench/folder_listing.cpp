// What reading a folder for Tab costs on this machine's file system: the
// POSIX side's look-up (a thread of its own, waited for) in a folder of
// 100,000 files made for the purpose, with nothing typed and with a prefix.
// Run by bench/editor.sh with the folder; prints milliseconds per look-up.
#include <chrono>
#include <cstdio>

#include "console/console.h"

namespace {

Text Names[1000];
std::int16_t Folders[1000];

double millisecondsFor(const Text& folder, const Text& prefix, int rounds, NameLookup& found) {
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        do found = findNamesInFolder(folder, prefix, Names, Folders, 1000);
        while (found.status == namesStillComing);
    }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_folder_listing FOLDER\n");
        return 2;
    }
    const Text folder(argv[1]);
    NameLookup found;
    millisecondsFor(folder, "", 1, found);  // the folder in the cache once
    const double all = millisecondsFor(folder, "", 10, found);
    std::printf("look-up, nothing typed: %.1f ms (%d names)\n", all, found.count);
    const double some = millisecondsFor(folder, "file199", 10, found);
    std::printf("look-up, 'file199' typed: %.1f ms (%d names)\n", some, found.count);
    return 0;
}
