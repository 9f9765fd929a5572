// The PC's special keys as the key decoder (terminal bytes to keys) and the
// key encoder (keys back to bytes) share them: the scan codes alone and with
// Shift, Ctrl or Alt, and Alt with the letter and digit keys, are named once,
// in console/key_names.h, where the shell's logic reads them too.
#pragma once

#include "console/key_names.h"
