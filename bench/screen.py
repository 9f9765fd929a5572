# The benchmark's picture of a terminal: a grid of characters of any size with
# the cursor, scroll region and alternate screen, kept from the bytes a subject
# sends, just far enough to see its prompt and markers. Colours are ignored.
import re

# Anything but printable text, CR, LF and erase-to-end-of-line: these break a
# run of plain lines, which is taken in bulk.
SPECIAL = re.compile(rb'\x1b(?!\[K)|[\x00-\x09\x0b\x0c\x0e-\x1a\x1c-\x1f\x7f]')
TOKEN = re.compile(rb'''
    \x1b\[(?P<csi_p>[\x30-\x3f]*)(?P<csi_i>[\x20-\x2f]*)(?P<csi_f>[\x40-\x7e])
  | \x1b\][^\x07\x1b]*(?:\x07|\x1b\\)
  | \x1b[P_^X].*?\x1b\\
  | \x1b(?P<esc_i>[\x20-\x2f]*)(?P<esc_f>[\x30-\x4f\x51-\x57\x59-\x5a\x5c\x60-\x7e])
  | (?P<ctl>[\x00-\x1a\x1c-\x1f\x7f])
''', re.X | re.S)
PIECE = re.compile(rb'(\r|\x1b\[K)')
PLAIN = bytes(range(0x20, 0x7f)) + bytes(range(0x80, 0x100)) + b'\r\n'


def incomplete_utf8(data):
    """How many bytes at the end of data begin a UTF-8 character not yet complete."""
    for k in range(1, min(4, len(data)) + 1):
        byte = data[-k]
        if byte < 0x80:
            return 0
        if byte >= 0xC0:
            need = 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
            return k if need > k else 0
    return 0


class Screen:
    def __init__(self, rows=25, cols=80):
        self.rows, self.cols = rows, cols
        self.spaces = [' '] * cols
        self.pending = b''
        self.replies = bytearray()  # what a terminal answers to queries
        self.glyphs = 0             # characters written, for the idle count
        self.watch = None           # looked at after every sequence and line
        self.watched = False        # what it last said
        self.bells = 0              # BEL characters received
        self.scrolled_off = 0       # lines scrolled off the top of the main screen
        self.bracketed_paste = False
        self.mouse_modes = set()  # of 1000, 1002, 1003, 1006 asked for
        self.reset()

    def resize(self, rows, cols):
        """A new size, with both screens blank: what a subject shows after it
        counts only once it has drawn it afresh."""
        self.rows, self.cols = rows, cols
        self.spaces = [' '] * cols
        alternate = self.alternate
        self.main = [self._blank() for _ in range(rows)]
        self.grid = [self._blank() for _ in range(rows)] if alternate else self.main
        self.y, self.x = min(self.y, rows - 1), min(self.x, cols - 1)
        self.wrap = False
        self.top, self.bottom = 0, rows - 1
        self.saved = (min(self.saved[0], rows - 1), min(self.saved[1], cols - 1))

    def reset(self):
        self.main = [self._blank() for _ in range(self.rows)]
        self.grid = self.main
        self.alternate = False
        self.y = self.x = 0
        self.wrap = False
        self.top, self.bottom = 0, self.rows - 1
        self.autowrap, self.insert, self.origin = True, False, False
        self.saved = (0, 0)
        self.last_char = ' '

    def _blank(self):
        return [' '] * self.cols

    # ---- what the benchmark looks at -----------------------------------------

    def row_text(self, y):
        return ''.join(self.grid[y])

    def text(self):
        return '\n'.join(self.row_text(y) for y in range(self.rows))

    def set_watch(self, watch):
        """watch(screen) is asked after every sequence and line until it says
        True: it sees the states that one read passes through."""
        self.watch = watch
        self.watched = False

    def _look(self):
        if not self.watched:
            self.watched = bool(self.watch(self))

    # ---- feeding -------------------------------------------------------------

    def feed(self, data):
        data = self.pending + data
        self.pending = b''
        if b'\x07' in data:
            # A storm of bells, one token each, would cost the driver more
            # than the subject; outside an OSC string a BEL does nothing here.
            bells = data.count(b'\x07')
            self.bells += bells
            if b'\x1b]' not in data:
                data = data.replace(b'\x07', b'')
            else:
                self.bells -= data.count(b'\x1b]')  # roughly: those that end a string
        position, end = 0, len(data)
        if not data.translate(None, PLAIN):  # the common case in a flood
            cut = incomplete_utf8(data)
            if cut:
                self.pending = data[-cut:]
            self._plain(data[:end - cut])
            return
        while position < end:
            special = SPECIAL.search(data, position)
            stop = special.start() if special else end
            if stop > position:
                plain = data[position:stop]
                if not special:
                    cut = incomplete_utf8(plain)
                    if cut:
                        self.pending = plain[-cut:]
                        plain = plain[:-cut]
                self._plain(plain)
            if not special:
                break
            token = TOKEN.match(data, stop)
            if token is None:
                if end - stop < 4096:  # a sequence still coming
                    self.pending = data[stop:]
                    break
                position = stop + 1
                continue
            self._token(token)
            if self.watch:
                self._look()
            position = token.end()

    def _plain(self, segment):
        """Printable text, CR, LF and EL only. A long run of lines scrolls all
        but its last screenful away, so only its head and tail are drawn."""
        lines = segment.count(b'\n')
        if lines > 2 * self.rows + 4 and self.top <= self.y <= self.bottom and not self.watch:
            head = -1
            for _ in range(self.rows + 2):
                head = segment.find(b'\n', head + 1)
            tail = len(segment)
            for _ in range(self.rows + 1):
                tail = segment.rfind(b'\n', 0, tail)
            self._lines(segment[:head + 1])
            # The cursor now stands on the region's last row; what the middle
            # writes scrolls away under the tail, all but where its last line
            # leaves the cursor, which the text from its last CR decides.
            last_cr = segment.rfind(b'\r', head + 1, tail)
            resume = last_cr if last_cr >= 0 else head + 1
            if self.top == 0 and not self.alternate:  # each skipped line scrolls one off
                self.scrolled_off += segment.count(b'\n', head + 1, resume)
            self._lines(segment[resume:tail])
            self.glyphs += tail - head
            self._lines(segment[tail:])
        else:
            self._lines(segment)

    def _lines(self, segment):
        pieces = segment.split(b'\n')
        last = len(pieces) - 1
        for i, piece in enumerate(pieces):
            if piece:
                # The usual shape of a line: text, perhaps EL, perhaps CR.
                cr = piece[-1] == 0x0d
                if cr:
                    piece = piece[:-1]
                erase = piece[-3:] == b'\x1b[K'
                if erase:
                    piece = piece[:-3]
                if b'\r' in piece or b'\x1b' in piece:
                    for part in PIECE.split(piece):
                        if part == b'\r':
                            self.x, self.wrap = 0, False
                        elif part == b'\x1b[K':
                            self._erase_line(0)
                        elif part:
                            self._put(part.decode('utf-8', 'replace'))
                elif piece:
                    self._put(piece.decode('utf-8', 'replace'))
                if erase:
                    self._erase_line(0)
                if cr:
                    self.x, self.wrap = 0, False
            if i < last:
                self._index()
            if self.watch:
                self._look()

    # ---- cells ---------------------------------------------------------------

    def _put(self, text):
        n = len(text)
        self.glyphs += n
        x = self.x
        if not self.wrap and not self.insert and x + n < self.cols:
            self.grid[self.y][x:x + n] = text
            self.x = x + n
            self.last_char = text[-1]
            return
        i = 0
        while i < n:
            if self.wrap:
                self.wrap = False
                self.x = 0
                self._index()
            line = self.grid[self.y]
            room = self.cols - self.x
            chunk = text[i:i + room]
            k = len(chunk)
            if self.insert:
                line[self.x:self.x] = chunk
                del line[self.cols:]
            else:
                line[self.x:self.x + k] = chunk
            i += k
            if self.x + k >= self.cols:
                self.x = self.cols - 1
                if self.autowrap:
                    self.wrap = True
                elif i < n:  # without wrap the rest lands on the last column
                    line[-1] = text[-1]
                    i = n
            else:
                self.x += k
        self.last_char = text[-1]

    def _scroll_up(self, count, top=None, bottom=None):
        top = self.top if top is None else top
        bottom = self.bottom if bottom is None else bottom
        for _ in range(min(count, bottom - top + 1)):
            del self.grid[top]
            self.grid.insert(bottom, self._blank())

    def _scroll_down(self, count, top=None, bottom=None):
        top = self.top if top is None else top
        bottom = self.bottom if bottom is None else bottom
        for _ in range(min(count, bottom - top + 1)):
            del self.grid[bottom]
            self.grid.insert(top, self._blank())

    def _index(self):
        self.wrap = False
        y = self.y
        if y == self.bottom:
            grid = self.grid
            if self.top == 0 and not self.alternate:
                self.scrolled_off += 1
            del grid[self.top]
            grid.insert(y, [' '] * self.cols)
        elif y < self.rows - 1:
            self.y = y + 1

    def _reverse_index(self):
        self.wrap = False
        if self.y == self.top:
            self._scroll_down(1)
        elif self.y > 0:
            self.y -= 1

    def _erase_line(self, mode, y=None):
        line = self.grid[self.y if y is None else y]
        if mode == 0:
            line[self.x:] = self.spaces[self.x:]
        elif mode == 1:
            line[:self.x + 1] = [' '] * (self.x + 1)
        else:
            line[:] = self._blank()

    def _move(self, y, x):
        low, high = (self.top, self.bottom) if self.origin else (0, self.rows - 1)
        self.y = max(low, min(high, y))
        self.x = max(0, min(self.cols - 1, x))
        self.wrap = False

    def _switch_screen(self, alternate):
        if alternate == self.alternate:
            return
        if alternate:
            self.grid = [self._blank() for _ in range(self.rows)]
        else:
            self.grid = self.main
        self.alternate = alternate

    # ---- sequences -----------------------------------------------------------

    def _token(self, token):
        final = token.group('csi_f')
        if final is not None:
            self._csi(token.group('csi_p'), token.group('csi_i'), final)
            return
        esc = token.group('esc_f')
        if esc is not None:
            self._esc(token.group('esc_i'), esc)
            return
        control = token.group('ctl')
        if control is not None:
            self._control(control[0])

    def _control(self, byte):
        if byte in (0x0a, 0x0b, 0x0c):
            self._index()
        elif byte == 0x0d:
            self.x, self.wrap = 0, False
        elif byte == 0x08:
            if self.x > 0:
                self.x -= 1
            self.wrap = False
        elif byte == 0x09:
            self.x = min(self.cols - 1, (self.x // 8 + 1) * 8)
            self.wrap = False

    def _esc(self, intermediate, final):
        if intermediate:
            return  # character sets and the like
        if final == b'7':
            self.saved = (self.y, self.x)
        elif final == b'8':
            self.y, self.x = self.saved
            self.wrap = False
        elif final == b'D':
            self._index()
        elif final == b'E':
            self.x = 0
            self._index()
        elif final == b'M':
            self._reverse_index()
        elif final == b'c':
            self.reset()

    def _csi(self, parameters, intermediate, final):
        private = parameters[:1] if parameters[:1] in (b'?', b'>', b'<', b'=') else b''
        values = []
        for part in parameters[len(private):].split(b';'):
            head = part.split(b':')[0]
            values.append(int(head) if head.isdigit() else 0)

        def arg(i, default=1):
            value = values[i] if i < len(values) else 0
            return value if value else default

        f = chr(final[0])
        if intermediate:
            if intermediate == b'!' and f == 'p':  # soft reset
                self.top, self.bottom = 0, self.rows - 1
                self.autowrap, self.insert, self.origin = True, False, False
            return
        if private and f not in 'hl':
            return
        n = arg(0)
        if f in 'Hf':
            offset = self.top if self.origin else 0
            self._move(arg(0) - 1 + offset, arg(1) - 1)
        elif f == 'A':
            low = self.top if self.y >= self.top else 0
            self.y, self.wrap = max(low, self.y - n), False
        elif f == 'B':
            high = self.bottom if self.y <= self.bottom else self.rows - 1
            self.y, self.wrap = min(high, self.y + n), False
        elif f in 'Ca':
            self.x, self.wrap = min(self.cols - 1, self.x + n), False
        elif f == 'D':
            self.x, self.wrap = max(0, self.x - n), False
        elif f == 'E':
            self.y, self.x, self.wrap = min(self.rows - 1, self.y + n), 0, False
        elif f == 'F':
            self.y, self.x, self.wrap = max(0, self.y - n), 0, False
        elif f in 'G`':
            self.x, self.wrap = max(0, min(self.cols - 1, n - 1)), False
        elif f == 'd':
            offset = self.top if self.origin else 0
            self._move(n - 1 + offset, self.x)
        elif f == 'e':
            self._move(self.y + n, self.x)
        elif f == 'I':
            for _ in range(n):
                self.x = min(self.cols - 1, (self.x // 8 + 1) * 8)
        elif f == 'Z':
            for _ in range(n):
                self.x = max(0, (self.x - 1) // 8 * 8)
        elif f == 'J':
            mode = arg(0, 0)
            if mode == 0:
                self._erase_line(0)
                for y in range(self.y + 1, self.rows):
                    self.grid[y] = self._blank()
            elif mode == 1:
                self._erase_line(1)
                for y in range(0, self.y):
                    self.grid[y] = self._blank()
            else:
                for y in range(self.rows):
                    self.grid[y] = self._blank()
        elif f == 'K':
            self._erase_line(arg(0, 0))
        elif f == 'L':
            if self.top <= self.y <= self.bottom:
                self._scroll_down(n, self.y, self.bottom)
                self.x = 0
        elif f == 'M':
            if self.top <= self.y <= self.bottom:
                self._scroll_up(n, self.y, self.bottom)
                self.x = 0
        elif f == '@':
            line = self.grid[self.y]
            line[self.x:self.x] = [' '] * n
            del line[self.cols:]
        elif f == 'P':
            line = self.grid[self.y]
            del line[self.x:self.x + n]
            line.extend([' '] * (self.cols - len(line)))
        elif f == 'X':
            line = self.grid[self.y]
            count = min(n, self.cols - self.x)
            line[self.x:self.x + count] = [' '] * count
        elif f == 'S':
            self._scroll_up(n)
        elif f == 'T':
            if len(values) <= 1:
                self._scroll_down(n)
        elif f == 'b':
            self._put(self.last_char * n)
        elif f == 'r':
            top, bottom = arg(0) - 1, arg(1, self.rows) - 1
            bottom = min(bottom, self.rows - 1)
            if top < bottom:
                self.top, self.bottom = top, bottom
                self._move(self.top if self.origin else 0, 0)
        elif f == 's':
            self.saved = (self.y, self.x)
        elif f == 'u':
            self.y, self.x = self.saved
            self.wrap = False
        elif f == 'n':
            if n == 6:
                y = self.y - (self.top if self.origin else 0)
                self.replies += b'\x1b[%d;%dR' % (y + 1, self.x + 1)
            elif n == 5:
                self.replies += b'\x1b[0n'
        elif f == 'c':
            if arg(0, 0) == 0:
                self.replies += b'\x1b[?62;22c'
        elif f in 'hl':
            self._mode(private, values, f == 'h')

    def _mode(self, private, values, on):
        for value in values:
            if private == b'?':
                if value == 7:
                    self.autowrap = on
                    if not on:
                        self.wrap = False
                elif value == 6:
                    self.origin = on
                    self._move(self.top if on else 0, 0)
                elif value == 1049:
                    if on:
                        self.saved = (self.y, self.x)
                        self._switch_screen(True)
                    else:
                        self._switch_screen(False)
                        self.y, self.x = self.saved
                        self.wrap = False
                elif value in (47, 1047):
                    self._switch_screen(on)
                elif value == 2004:
                    self.bracketed_paste = on
                elif value in (1000, 1002, 1003, 1006):
                    if on:
                        self.mouse_modes.add(value)
                    else:
                        self.mouse_modes.discard(value)
                elif value == 1048:
                    if on:
                        self.saved = (self.y, self.x)
                    else:
                        self.y, self.x = self.saved
            elif not private and value == 4:
                self.insert = on
