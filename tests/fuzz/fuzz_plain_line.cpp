// Fuzz target for the test of a plain line (zcmd/plain_line.h) that zcmd and
// zerak both run on every line: the input is the line, PATH and the alias
// definitions, split at null bytes, over stand-in files that a path's last
// byte makes runnable or not. Whatever the bytes, nothing is read or written
// beyond its buffer; a line taken as plain gives back its own words, each
// plain, none the shell's own nor an alias, and the program found is the
// first word itself (with a slash) or a folder of PATH and the first word.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zcmd/plain_line.h"
#include "zcmd/protocol.h"

namespace plain_line = zcmd::plain_line;

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_plain_line: %s\n", what);
    std::abort();
}

// A path is a runnable file when its last byte is odd, regular when it is
// not a multiple of three: every mix comes up.
struct StandInFiles {
    int canExecute(const char* path) const {
        std::size_t length = std::strlen(path);
        return length > 0 && (static_cast<unsigned char>(path[length - 1]) & 1) ? 0 : -13;
    }
    bool isRegular(const char* path) const {
        std::size_t length = std::strlen(path);
        return length > 0 && static_cast<unsigned char>(path[length - 1]) % 3 != 0;
    }
};

// The line's words as the shell splits blanks: runs of spaces and tabs.
std::vector<std::string> blankSeparatedWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t end = input.find('\0', start);
        parts.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const std::string& line = parts[0];
    const char* folders = parts.size() > 1 ? parts[1].c_str() : nullptr;
    const char* aliases = parts.size() > 2 ? parts[2].c_str() : nullptr;
    plain_line::isBareCd(line.c_str());
    plain_line::isWayOutLine(line.c_str());

    // The copy exactly as large as the line needs, so that a byte past it is seen.
    std::vector<char> copy(line.size() + 1);
    char* words[plain_line::wordLimit + 1];
    std::vector<char> found(plain_line::pathLimit);
    if (!plain_line::plainProgram(line.c_str(), folders, aliases, zcmd::protocol::aliasDefinitionStart,
                                  copy.data(), copy.size(), words, found.data(), StandInFiles()))
        return 0;

    std::vector<std::string> expected = blankSeparatedWords(line);
    if (expected.empty() || static_cast<int>(expected.size()) > plain_line::wordLimit) fail("a plain line of no or too many words");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (words[i] == nullptr || words[i] < copy.data() || words[i] >= copy.data() + copy.size())
            fail("a word outside the copy");
        if (expected[i] != words[i]) fail("a word not the line's own");
        for (char c : expected[i])
            if (!plain_line::isPlainWordCharacter(static_cast<unsigned char>(c))) fail("a word not plain");
    }
    if (words[expected.size()] != nullptr) fail("the words not ended by a null");
    if (plain_line::isShellOwnWord(words[0])) fail("the shell's own word run without it");
    if (plain_line::namesAlias(aliases, zcmd::protocol::aliasDefinitionStart, words[0])) fail("an alias run without the shell");

    std::size_t length = strnlen(found.data(), found.size());
    if (length == found.size()) fail("the program's path not ended within its buffer");
    std::string program(found.data(), length);
    if (StandInFiles().canExecute(program.c_str()) != 0) fail("a program that cannot be run");
    const std::string first = words[0];
    if (first.find('/') != std::string::npos) {
        if (program != first) fail("a path with a slash not taken as it stands");
    } else {
        if (program.size() <= first.size() || program.compare(program.size() - first.size() - 1, std::string::npos,
                                                               "/" + first) != 0)
            fail("the program is not the first word in a folder");
        std::string folder = program.substr(0, program.size() - first.size() - 1);
        std::string list = std::string(":") + (folders ? folders : "") + ":";
        if (folder != "." && list.find(":" + folder + ":") == std::string::npos) fail("a folder not on PATH");
        if (!StandInFiles().isRegular(program.c_str())) fail("a program that is no regular file");
    }
    return 0;
}
