// The cost of the state hand-back on zerak's side, per line: the report (as
// zcmd's shell writes it, in this environment) read back from its file, read
// into its parts and kept, and the next line's environment made from it.
// bench/handback.sh runs it after timing the shell's side; ROUNDS sets how
// many lines are timed (20000), fewer for a report of megabytes.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/session/command_environment.h"
#include "console/session/session.h"
#include "console/system/posix/command.h"

int cursorColumn();

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_handback REPORT-FILE\n");
        return 2;
    }
    FILE* given = std::fopen(argv[1], "rb");
    if (!given) return 1;
    std::string report;
    char bytes[65536];
    size_t n;
    while ((n = std::fread(bytes, 1, sizeof bytes, given)) > 0) report.append(bytes, n);
    std::fclose(given);
    int file = memfd_create("bench-report", MFD_CLOEXEC);
    if (file < 0 || write(file, report.data(), report.size()) != static_cast<ssize_t>(report.size())) return 1;

    const int rounds = getenv("ROUNDS") ? atoi(getenv("ROUNDS")) : 20000;
    size_t variables = 0;
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        takeHandedBack(readReport(file));
        variables += commandEnvironment(ownEnvironment(), interpreterSession(), zeraksOwnFolder(), 1).size();
    }
    auto end = std::chrono::steady_clock::now();
    // What making the environment cost before any state was handed back.
    InterpreterSession zeraksOwn;
    for (int round = 0; round < rounds; ++round)
        variables += commandEnvironment(ownEnvironment(), zeraksOwn, zeraksOwnFolder(), 1).size() > 0 ? 0 : 1;
    auto ownEnd = std::chrono::steady_clock::now();
    double microseconds = std::chrono::duration<double, std::micro>(end - start).count() / rounds;
    double ownMicroseconds = std::chrono::duration<double, std::micro>(ownEnd - end).count() / rounds;
    std::printf("zerak's side: %.1f us a line (%zu bytes of report, %zu variables to each run), of which %.1f us "
                "make the environment as zerak did before any hand-back\n",
                microseconds, report.size(), variables / rounds, ownMicroseconds);
    return 0;
}
