// Key scripts for the editor's unit tests: typed characters, and {Name} for a
// key that is not one, as the in-memory console's test keys take them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "console/system/memory/memory_console.h"

inline std::vector<Text> keysOf(const Text& script) {
    struct Named {
        const char* name;
        Text key;
    };
    static const Named named[] = {
        {"Enter", "\r"},
        {"Esc", "\x1b"},
        {"BS", "\b"},
        {"Tab", "\t"},
        {"S-Tab", Text("\0\x0f", 2)},
        {"F1", Text("\0;", 2)},
        {"F3", Text("\0=", 2)},
        {"F7", Text("\0A", 2)},
        {"F8", Text("\0B", 2)},
        {"Home", Text("\0G", 2)},
        {"Up", Text("\0H", 2)},
        {"PgUp", Text("\0I", 2)},
        {"Left", Text("\0K", 2)},
        {"Right", Text("\0M", 2)},
        {"End", Text("\0O", 2)},
        {"Down", Text("\0P", 2)},
        {"PgDn", Text("\0Q", 2)},
        {"Ins", Text("\0R", 2)},
        {"Del", Text("\0S", 2)},
        {"C-Left", Text("\0s", 2)},
        {"C-Right", Text("\0t", 2)},
        {"A-B", Text("\0\x30", 2)},
        {"A-F", Text("\0\x21", 2)},
        {"A-D", Text("\0\x20", 2)},
        {"A-BS", Text("\0\x0e", 2)},
        {"C-A", "\x01"},
        {"C-E", "\x05"},
        {"C-K", "\x0b"},
        {"C-R", "\x12"},
        {"C-U", "\x15"},
        {"C-W", "\x17"},
        {"C-Z", "\x1a"},
        {"C-_", "\x1f"},
        {"Unholdable", Text("\0\xFF", 2)},  // a character outside CP437
    };
    std::vector<Text> keys;
    for (size_t i = 0; i < script.size(); ++i) {
        if (script[i] != '{') {
            keys.push_back(script.substr(i, 1));
            continue;
        }
        size_t end = script.find('}', i);
        Text name = script.substr(i + 1, end - i - 1);
        bool known = false;
        for (const Named& n : named) {
            if (name == n.name) {
                keys.push_back(n.key);
                known = true;
            }
        }
        if (!known) ADD_FAILURE() << "unknown key {" << name << "}";
        i = end;
    }
    return keys;
}

// The editor waiting once the script is used up would be a fault; Enter ends it.
inline void scriptRanOut() {
    ADD_FAILURE() << "the editor wanted more keys than the script holds";
    queueTestKey("\r");
}
