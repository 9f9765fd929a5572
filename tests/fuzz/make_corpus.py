#!/usr/bin/env python3
# Writes the seed corpora under tests/fuzz/corpus/<target>/: small inputs in
# each target's own record format (see the comment above each target's entry
# point) that reach the cases worth starting from. Rerun after a format change.
# It writes only its own seeds: inputs a fuzzer found, kept in the same
# folders by hand, are left as they are.
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ESC = b"\x1b"


# ---- fuzz_keys: records of reads, gaps, takes and storms ----------------------

def read(data):
    out = b""
    for i in range(0, len(data), 64):
        chunk = data[i:i + 64]
        out += bytes([len(chunk) - 1]) + chunk
    return out


def torn(data):
    return b"".join(read(data[i:i + 1]) for i in range(len(data)))


def gap(ms):
    return bytes([0x40 | ms])


def take(n=63):
    return bytes([0x80 | n])


def storm(data, times4):
    return bytes([0xC0 | (len(data) - 1), times4 - 1]) + data


def terminfo(sequence, scan_code):
    return bytes([0x80 | 62, len(sequence), scan_code]) + sequence


KEYS = {
    "arrows": read(b"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOH\x1b[F") + take(),
    "arrows_torn": torn(b"\x1b[A\x1bOB\x1b[3~") + take(),
    "lone_esc_timeout": read(ESC) + gap(30) + read(b"[A") + take(),
    "esc_gaps_below_timeout": read(ESC) + gap(20) + read(b"[") + gap(20) + read(b"A") + take(),
    "esc_esc": read(b"\x1b\x1b\x1b[A\x1b") + gap(31) + take(),
    "xterm_modified": read(b"\x1b[1;5A\x1b[3;2~\x1b[15;3~\x1b[1;8P\x1bO5A\x1b[24;6~") + take(),
    "rxvt": read(b"\x1b[2^\x1b[3$\x1b[5@\x1b[a\x1bOa\x1b[7~\x1b[8~") + take(),
    "linux_function": read(b"\x1b[[A\x1b[[B\x1b[[E\x1b[[\x01") + take(),
    "keypad": read(b"\x1bOM\x1bOj\x1bOp\x1bOy\x1bOX") + take(),
    "alt_keys": read(b"\x1ba\x1bQ\x1b1\x1b=\x1bO") + gap(27) + read(b"\x1bP") + gap(27) + take(),
    "alt_o_then_key": read(b"\x1bO\x01\x1bP\x02") + take(),
    "osc_bel_st": read(b"\x1b]0;title\x07x\x1b]52;c;aGVsbG8=\x1b\\y") + take(),
    "osc_endless": read(b"\x1b]0;") + storm(b"never ends", 32) + gap(63) + read(b"z") + take(),
    "osc_esc_inside": read(b"\x1b]2;a\x1b[Ab") + take(),
    "dcs": read(b"\x1bP1$r0m\x1b\\\x1b_apc\x1b\\\x1b^pm\x07") + take(),
    "utf8": read("café Größe ½ ░".encode()) + take(),
    "utf8_broken": read(b"\xc3(\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82\xf0\x9f\x98\x80a\xff\xfe") + take(),
    "utf8_torn": read(b"\xc3") + gap(40) + read(b"\xa9") + read(b"\xe2\x94") + gap(60) + read(b"\x80") + take(),
    "controls": read(bytes(range(0, 32)) + b"\x7f") + take(),
    "high_bytes": read(bytes(range(0x80, 0x100))) + take(),
    "csi_overlong": read(b"\x1b[" + b"1;" * 40 + b"A") + read(b"b") + take(),
    "csi_huge_numbers": read(b"\x1b[99999999999;99999999999~\x1b[1;99999999A") + take(),
    "storm_beyond_queue": storm(b"abcdefgh", 256) + take() + take(10),
    "storm_of_sequences": storm(b"\x1b[A\x1b", 256) + gap(33) + take(),
    "paste_crlf": read(b"dir /w\r\ncd ..\r\n\tx\x08\x7f") + take(),
    "terminfo_strings": terminfo(b"\x1b[11^", 59) + terminfo(b"\x1b[1", 71) + terminfo(b"\x1bOZ", 200)
    + read(b"\x1b[11^\x1b[1") + gap(30) + read(b"\x1bOZ\x1b[1~") + take(),
    "terminal_replies": read(b"\x1b[?1;2c\x1b[24;80R\x1b[=437;7n\x1b[?1$y") + take(),
    "mouse_and_paste": read(b"\x1b[M !!\x1b[<0;10;5M\x1b[200~hello\x1b[201~") + take(),
    "focus_and_unknown": read(b"\x1b[I\x1b[O\x1b[99z\x1b[?x\x1b[ q") + take(),
}


# ---- fuzz_editor: header, history, key records --------------------------------

COMMAND_LINE, ENTRY, CONFIRMATION = 0, 1, 3
F3, HOME, UP, LEFT, RIGHT, END, DOWN, INS, DEL = range(16, 25)
BS, TAB, ENTER, ESCAPE = 8, 9, 13, 27


def editor(mode, keys, history=(), insert=0, clock=0, colours=(14, 1), time=(22, 10, 30, 0, 0), position=255):
    header = bytes([mode, insert | (clock << 1), colours[0], colours[1], *time, position, len(history)])
    lines = b"".join(bytes([len(line)]) + line for line in history)
    return header + lines + bytes(keys)


def typed(text):
    return list(text.encode("latin-1"))


def repeat(times, key):
    return [2, times - 1, key]


def wait(ms20):
    return [3, ms20]


ABC = [b"A", b"B", b"C"]
LONG = b"echo " + b"x" * 120

EDITOR = {
    "enter_at_once": editor(COMMAND_LINE, [ENTER]),
    "dir": editor(COMMAND_LINE, typed("dir") + [ENTER]),
    "esc_twice": editor(COMMAND_LINE, typed("abc") + [ESCAPE, ESCAPE]),
    "overwrite_75": editor(COMMAND_LINE, repeat(74, ord("x")) + [ord("y"), ENTER]),
    "insert_at_limit": editor(COMMAND_LINE, repeat(70, ord("x")) + [LEFT, ord("y"), ord("z"), ENTER], insert=1),
    "end_past_limit": editor(COMMAND_LINE, repeat(70, ord("x")) + [END, ord("q"), ord("r"), BS, ENTER]),
    "right_left_limits": editor(COMMAND_LINE, typed("ab") + [HOME] + repeat(5, RIGHT) + repeat(5, LEFT) + [ENTER]),
    "backspace_del_edges": editor(COMMAND_LINE, [BS] + typed("abc") + [HOME, BS, END, DEL, LEFT, DEL, ENTER]),
    "recall_abc": editor(COMMAND_LINE, [UP, UP, F3, UP, DOWN, ENTER], history=ABC),
    "recall_empty_history": editor(COMMAND_LINE, [UP, DOWN, F3, ord("a"), UP, ENTER], position=0),
    "recall_long_line": editor(COMMAND_LINE, [UP, ord("z"), HOME, DEL, END, BS, BS, ENTER], history=[LONG]),
    "long_line_shrinks": editor(COMMAND_LINE, [UP, ESCAPE, ord("a"), UP, HOME, ord("b"), ENTER],
                                history=[LONG, b"dir"]),
    "ins_toggles": editor(COMMAND_LINE, typed("acd") + [HOME, RIGHT, INS, ord("b"), INS, ord("X"), ENTER]),
    "ignored_keys": editor(COMMAND_LINE, [TAB, 1, 59, 1, 73, 1, 81, 4, 7, 4, 0, 5, 6, 1, 255, 0, ENTER]),
    "code_127_and_high": editor(COMMAND_LINE, [127, 128, 200, 255, 0, ENTER]),
    "clock_runs": editor(COMMAND_LINE, wait(60) + typed("d") + wait(50) + typed("ir") + wait(200) + [ENTER],
                         clock=1),
    "clock_midnight": editor(ENTRY, wait(2) + wait(30) + typed("cls,") + [ENTER] + wait(60) + [ENTER], clock=1,
                             time=(22, 23, 59, 59, 40)),
    "entry_three_lines": editor(ENTRY, typed("copy *.* a:,") + [ENTER] + typed("del *.*;") + [ENTER]
                                + typed("cd \\") + [ENTER], clock=1),
    "entry_empty_close": editor(ENTRY, typed("dir,") + [ENTER, ENTER]),
    "entry_endings": editor(ENTRY, typed(",") + [ENTER] + typed(";") + [ENTER] + typed("dir,,") + [ENTER]
                            + typed("dir,;") + [ENTER] + typed("dir;,") + [ENTER] + typed("dir, ") + [ENTER]),
    "entry_esc": editor(ENTRY, typed("a,") + [ENTER] + typed("b") + [ESCAPE, ESCAPE]),
    "entry_typed_esc_marker": editor(ENTRY, typed("x,") + [ENTER] + typed("_ESC_") + [ENTER]),
    "entry_full_queue": editor(ENTRY, sum((typed("e%d," % n) + [ENTER] for n in range(1, 51)), [])
                               + typed("after") + [ENTER]),
    "entry_recall": editor(ENTRY, [UP, ord(","), ENTER, F3, ENTER], history=ABC, insert=1),
    "entry_long_recall": editor(ENTRY, [UP, ENTER], history=[b"x" * 130 + b","]),
    "history_wraps": editor(COMMAND_LINE, [UP, DOWN, DOWN, UP, UP, ENTER],
                            history=[b"line %d" % n for n in range(55)], position=17),
    "confirm_enter": editor(CONFIRMATION, [ENTER]),
    "confirm_y": editor(CONFIRMATION, typed("y") + [ENTER]),
    "confirm_insert_y": editor(CONFIRMATION, typed("y") + [ENTER], insert=1),
    "confirm_del_y": editor(CONFIRMATION, [DEL] + typed("yy") + [ENTER]),
    "confirm_recall_long": editor(CONFIRMATION, [UP, ord("q"), END, LEFT, BS, ENTER], history=[LONG]),
}


# ---- fuzz_brackets: the line itself ------------------------------------------------

BRACKETS = {
    "plain": b"dir /w",
    "three_parameters": b"copy [*.wk1,*.bak,*.prm] a:",
    "two_groups": b"copy [a,b] [c,d]",
    "unclosed": b"dir [abc",
    "close_before_open": b"echo ] [a,b]",
    "empty_parameter": b"dir [,/w]",
    "empty_group": b"dir []",
    "only_commas": b"[,]",
    "spaces_kept": b"copy [a, b] x",
    "commas_outside": b"a,b [c,d]",
    "commas_after": b"[a,b] c,d",
    "bracket_inside": b"x [a[b,c] y",
    "suffix_joined": b"copy [a,b]x",
    "no_bracket_but_close": b"dir ] , x",
    "long_commands": b"echo " + b"y" * 70 + b" [" + b"p" * 30 + b",q] " + b"z" * 40,
    "high_bytes": bytes([0xcd, 0xcd, 0x3e, 0x20, 0x5b, 0xb0, 0x2c, 0xff, 0x5d, 0x00, 0x07]),
}


# ---- fuzz_emulation: header (row, column, colours, wrap, read size), output ----

def emulation(output, row=10, column=1, colours=(7, 0), wrap=0, read_size=255):
    return bytes([row - 1, column - 1, colours[0], colours[1], wrap, read_size - 1]) + output


EMULATION = {
    "plain_lines": emulation(b"hello\r\nworld\r\n\tTab\r\n"),
    "plain_lines_then_sequences": emulation(b"".join(b"%d\r\n" % i for i in range(1, 60)) + b"x" * 80 + b"\n"
                                            + b"y" * 160 + b"\r\n" + b"z\x1b[3b\x1b[K\tq", row=21, read_size=200),
    "sgr_colours": emulation(b"\x1b[31;44mred\x1b[0m \x1b[1;5;7mbold\x1b[38;5;208m256\x1b[48;2;10;200;30mrgb\x1b[m"),
    "sgr_torn": emulation(b"\x1b[31;44mred\x1b[0m\x1b[38;5;208mx\x1b[m", read_size=1),
    "huge_parameters": emulation(b"\x1b[99999999;99999999H*\x1b[9999999999999999999A\x1b[4294967296L"
                                 b"\x1b[2147483647@\x1b[99999999S\x1b[99999999T\x1b[" + b"9" * 300 + b"m"),
    "many_parameters": emulation(b"\x1b[" + b"1;" * 200 + b"m" + b"\x1b[" + b";" * 100 + b"H"),
    "parameters_after_esc_controls": emulation(b"\x1b\x07[" + b";" * 20 + b"m\x1b+[" + b":" * 20 + b"m\x1b (\r["
                                               + b"1;" * 20 + b"H"),
    "parameters_after_converted_byte": emulation(b"\x1b[\xff" + b";" * 20 + b"m\x1b[\xe2\x82\xac" + b"1;" * 20 + b"H"),
    "osc_endless": emulation(b"\x1b]0;" + b"x" * 3000),
    "osc_terminated": emulation(b"\x1b]0;title\x07\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\\x1b]52;c;?\x07"),
    "scroll_region": emulation(b"\x1b[5;10r\x1b[10;1H" + b"line\n" * 12 + b"\x1bM\x1bM\x1b[r" + b"\x1b[3S\x1b[2T"),
    "scroll_region_left_set": emulation(b"\x1b[2;3r\x1b[3;1Hx\ny\nz\n"),
    "origin_mode_left_set": emulation(b"\x1b[5;20r\x1b[?6h\x1b[1;1Horigin\x1b[99;99Hend"),
    "alternate_screen": emulation(b"main\x1b[?1049h\x1b[2Jalternate\x1b[?1049lback"),
    "alternate_screen_left_on": emulation(b"\x1b[?1049h\x1b[Hfull screen program\x1b[?47h\x1b[?1047h"),
    "alternate_47": emulation(b"\x1b[?47hx\x1b[?47ly\x1b[?1047hz\x1b[?1047l"),
    "resize_like": emulation(b"\x1b[8;50;132t\x1b[?3h\x1b[?3l\x1b[8;10;10tx\x1b[18t\x1b[14t"),
    "insert_delete": emulation(b"abcdef\x1b[5L\x1b[3M\x1b[10@\x1b[10P\x1b[20X\x1b[4h ins \x1b[4l"),
    "erase": emulation(b"text\x1b[2J\x1b[K\x1b[1K\x1b[2K\x1b[J\x1b[1J\x1b[3J\x1b[?2J"),
    "tabs": emulation(b"\tx\x1b[3g\x1bH\x1b[5I\x1b[2Z\x1b[0g\t\t\t\t\t\t\t\t\t\t\t\tend"),
    "utf8_text": emulation("café Größe ░▒▓ ─│┌┐└┘ 漢字 e\u0301 \U0001F600".encode()),
    "utf8_broken": emulation(b"\xc3(\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82x\xff\xfe\xc3", read_size=3),
    "line_drawing": emulation(b"\x1b(0lqqk\r\nx  x\r\nmqqj\x1b(B\x0e\x0f"),
    "save_restore": emulation(b"\x1b7\x1b[10;10Hx\x1b8y\x1b[s\x1b[20;20Hz\x1b[u!"),
    "reset": emulation(b"\x1b[31m\x1b[5;10r\x1b[?6h\x1b[?1049h\x1bc after reset"),
    "queries": emulation(b"\x1b[6n\x1b[c\x1b[>c\x1b[=437n\x1b[5n\x1bP$qm\x1b\\\x1b[?1$p\x1b[?996n"),
    "wrap_pending_start": emulation(b"x\r\nyz", row=25, column=80, wrap=1),
    "autowrap_off": emulation(b"\x1b[?7l" + b"w" * 100 + b"\x1b[?7h" + b"v" * 100, row=25, column=70),
    "newline_flood": emulation(b"\n" * 100 + b"\x1bD" * 30 + b"\x1bE" * 30, row=25),
    "decaln_double_width": emulation(b"\x1b#8\x1b#6wide\x1b#3top\x1b#4bottom\x1b#5"),
    "left_right_margins": emulation(b"\x1b[?69h\x1b[10;20s\x1b[1;1H" + b"m" * 30 + b"\x1b[?69l"),
    "cursor_modes": emulation(b"\x1b[?25l\x1b[4 q\x1b[2 q\x1b[?12h\x1b[?25h\x1b[0 q"),
    "repeat_character": emulation(b"a\x1b[1000b\x1b[65535b"),
    "repeat_before_any_character": emulation(b"\x1b[31m\x1b[3b"),
    "controls": emulation(bytes(range(0, 32)) + b"\x7f\x1b\x1b[\x1b]\x1bP"),
    "c1_controls": emulation(b"\xc2\x9b31m\xc2\x9d0;t\xc2\x9c\x9b\x9d\x90"),
    # Wide characters: two cells each, at the last column, without autowrap,
    # overwritten by halves, shifted by insert and delete.
    "wide_characters": emulation("A日B|\r\n漢字かなカナ한국\U0001F600\U0001F680ＡＢ\u3000|".encode()),
    "wide_at_last_column": emulation("日本語".encode() + b"\x1b[?7l" + "字字".encode() + b"\x1b[?7h\r\n"
                                     + "x字".encode() * 3, row=25, column=79),
    "wide_overwritten": emulation("日本語".encode() + b"\x1b[3Dx\x1b[1;2Hy\x1b[4h" + "字".encode()
                                  + b"\x1b[4l\x1b[1;1H\x1b[2@\x1b[1P\x1b[3X" + "字".encode() + b"\x1b[2b"),
    # Combining marks: with their letter, several, after a wide character,
    # alone at the start, after a line end or a cursor move, torn across reads.
    "combining_marks": emulation("e\u0301 A\u030a n\u0303 a\u0303 u\u0308\u0301 x\u0301\u0302\u0303\u0304\u0305\u0306\u0307"
                                 "\u0308 日\u0301 \u200b\u200d\ufe0f\u202e\ufeff".encode()),
    "combining_alone": emulation("\u0301a\r\u0301\n\u0301\x1b[5C\u0301\x1b[31m\u0301b\x1b[D\u0301\x08\u0301".encode()),
    "combining_torn": emulation("e\u0301\u0308日\u0301x\u0301".encode(), read_size=1),
    "combining_at_last_column": emulation(b"c" * 80 + "\u0301".encode() + b"\r\n" + b"d" * 79 + "字\u0301".encode(),
                                          row=24, read_size=80),
    "combining_after_wrap_pending": emulation("\u0301\u0302x".encode(), row=25, column=80, wrap=1, read_size=1),
    "typographic": emulation("\u2018q\u2019 \u201cq\u201d \u2013\u2014\u2010\u2026\u2022\u2192\u00a0\u202f"
                             "\u256d\u2500\u256e\u2570\u256f ĀŁőŸ ©®€\ufffd".encode()),
}

# New seeds for the emulation: the faults of the terminal's own emulation.
EMULATION.update({
    "scroll_region_one_line": emulation(b"\x1b[0;1r\x1b[H" + b"".join(b"line %d\n" % i for i in range(1, 7))
                                        + b"end\x1b[r\x1b[5;5r" + b"five\n" * 3 + b"\x1b[30;40r\x1b[25;30r\x1b[5;0rx\n"),
    "concealed": emulation(b"A\x1b[8mSECRET\x1b[0mB\x1b[8;28mshown\x1b[38;5;8mx\x1b[8m\x1bcC"),
    "charset_saved": emulation(b"\x1b(0q\x1b7\x1b(Bq\x1b8q\x1b(B\x0eq\x1b[?1048h\x0fq\x1b[?1048lq\x0f"),
    "reverse_screen": emulation(b"\x1b[31;42mcolour\x1b[?5hreversed\x1b[2K\x1b[?5l\x1b[?5h"),
    "repeat_after_sequence": emulation(b"+\x1b[1b\x1b[10b|\r\x1b[3b|\x1b[1m\x1b[3b\n\x1b[3bx\x1b7\x1b8\x1b[2b"),
    "protected_cells": emulation(b"ab\x1b[1\"qPROT\x1b[0\"qcd\x1b[?K\x1b[?2J\x1b[?1J\x1b[K"),
    # Plain text, a line end, and the cursor back beside its last character
    # before a combining mark, as the emulation target found it.
    "combining_after_line_end": emulation("e\n\x1bM\u0301".encode(), colours=(7, 12), read_size=111),
    # A status request whose start came in an earlier read, and an Esc with
    # a control before its "\\"; an Esc before a character that is not ASCII.
    "status_request_torn": emulation(b"\x1bP52;$q;$qA\x07\x1bP$qr\x1b\r\\", colours=(7, 9), read_size=8),
    "escape_before_not_ascii": emulation("\x1b\u039d[".encode() + b"2" * 60 + b"5b"),
})


# ---- fuzz_render: header (rows, columns, colours, row, read size, frame), output

def render(output, rows=25, columns=80, colours=(7, 0), row=10, read_size=64, reads_per_frame=1, erase=False,
           sixteen=False):
    flags = (64 if erase else 0) | (128 if sixteen else 0)
    return bytes([(rows - 10) % 20, (columns - 40) % 50, flags | colours[0], ((row - 1) * 8) | colours[1],
                  read_size - 1, reads_per_frame - 1]) + output


def render_seeds():
    seeds = {}
    for name, data in EMULATION.items():
        seeds[name] = render(data[6:])
    seeds.update({
        "flood_small_screen": render(b"".join(b"%d\r\n" % i for i in range(1, 200)), rows=10, columns=40,
                                     read_size=37, reads_per_frame=3),
        "flood_with_region": render(b"\x1b[2;8r" + b"".join(b"row %d\n" % i for i in range(40)) + b"\x1b[r",
                                    rows=12, columns=45, erase=True),
        "coloured_erases": render(b"\x1b[44m\x1b[2J\x1b[41mred\x1b[K\x1b[m\x1b[3;1H" + b"x" * 50 + b"\x1b[1K",
                                  erase=True, sixteen=True),
    })
    return seeds


def write(target, seeds):
    # Inputs the fuzzers found, kept there by hand, stay beside these.
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    write("fuzz_keys", KEYS)
    write("fuzz_editor", EDITOR)
    write("fuzz_brackets", BRACKETS)
    write("fuzz_emulation", EMULATION)
    write("fuzz_render", render_seeds())
    return 0


if __name__ == "__main__":
    sys.exit(main())
