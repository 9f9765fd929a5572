// zcmd's answers to --help and --version. zerak only ever runs "zcmd /C LINE"
// or "zcmd" alone, so these two words cannot clash with what it hands over.
#pragma once

namespace zcmd {

// True when the argument is --help or --version: the answer has gone to
// standard output and status holds the exit status.
bool answerInformationOption(const char* argument, int& status);

}  // namespace zcmd
