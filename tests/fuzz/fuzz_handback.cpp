// Fuzz target for the interpreter's report: any bytes through readHandedBack.
// A report not taken leaves nothing behind; a taken one carries no variable
// of one run, and every alias definition it makes reads back, as the shell
// reads it, as exactly one word that ends its line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/session/handback.h"
#include "console/session/shell_words.h"
#include "zcmd/protocol.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_handback: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string report(reinterpret_cast<const char*>(data), size);
    HandedBack back;
    if (!readHandedBack(report, back)) {
        if (back.hasFolder || back.hasState || !back.environment.empty() || !back.aliasDefinitions.empty())
            fail("a report not taken left parts behind");
        return 0;
    }
    if (back.hasFolder && (back.folder.empty() || back.folder[0] != '/')) fail("a folder that names none");
    for (const std::string& variable : back.environment) {
        std::size_t equals = variable.find('=');
        if (equals == 0 || equals == std::string::npos) fail("a variable without a name");
        if (belongsToOneRun(variable)) fail("a variable of one run carried");
        if (variable.find('\0') != std::string::npos) fail("a null in a variable");
    }
    const std::string& definitions = back.aliasDefinitions;
    const std::string start = zcmd::protocol::aliasDefinitionStart;
    for (std::size_t at = 0; at < definitions.size();) {
        if (definitions.compare(at, start.size(), start) != 0) fail("a definition that does not start so");
        std::size_t word = at + 6;  // after "alias "
        std::string read;
        if (!readShellWord(definitions, word, read)) fail("a definition that does not read back");
        if (word >= definitions.size() || definitions[word] != '\n') fail("a definition that is not one word");
        if (read.find('=') == 0 || read.find('=') == std::string::npos) fail("a definition without a name");
        at = word + 1;
    }
    return 0;
}
