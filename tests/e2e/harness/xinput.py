"""Real input through the X server (xdotool) and screenshots of the display (xwd)."""
import contextlib
import struct
import subprocess
import time
import zlib


# No --sync on moves: xdotool waits for a motion event that never comes when the pointer already
# stands there. Moves and clicks go through one connection, so the server takes them in order.
class XDisplay:
    def __init__(self, display, environment):
        self.display = display
        self.environment = environment
        self.last_click = 0.0
        self.clicked_at = None
        # Where the member's input is noted (harness/showing.py's Inputs), once a program runs here.
        self.inputs = None

    def _xdotool(self, *arguments):
        with self.inputs.span() if self.inputs else contextlib.nullcontext():
            subprocess.run(["xdotool", *arguments], env=self.environment, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def click(self, x, y):
        self._xdotool("mousemove", str(int(x)), str(int(y)), "click", "1")

    def double_click(self, x, y):
        self._xdotool("mousemove", str(int(x)), str(int(y)), "click", "--repeat", "2", "--delay", "80", "1")

    def click_now_and_then(self, x, y, every=1.5):
        """Clicks at most once every `every` seconds, for a wait that taps until a change shows:
        None when it clicked, False when the last click is `every` seconds old without one."""
        now = time.monotonic()
        if now - self.last_click < every:
            return True
        if self.clicked_at == (x, y):
            self.clicked_at = None
            return False
        self.click(x, y)
        self.clicked_at = (x, y)
        self.last_click = time.monotonic()
        return None

    def press(self, x, y):
        """Holds the button down there; `release` lets go: a long press lasts until what it brings
        up has shown."""
        self._xdotool("mousemove", str(int(x)), str(int(y)), "mousedown", "1")

    def release(self):
        self._xdotool("mouseup", "1")

    def hold(self, x, y, seconds):
        """Presses there, holds still for `seconds` and lifts: the pause is the hand's, in the one
        xdotool command, so the press and the lift carry the times a person gives them."""
        self._xdotool("mousemove", str(int(x)), str(int(y)), "mousedown", "1", "sleep", str(seconds), "mouseup", "1")

    def type(self, text):
        # A small delay per key: Qt reads each press and release as a person's typing.
        self._xdotool("type", "--delay", "25", "--", text)

    def key(self, *names):
        self._xdotool("key", "--delay", "25", *names)

    def drag(self, start, end, steps=12):
        """Presses at start, moves to end in steps and releases: a finger's drag."""
        (x0, y0), (x1, y1) = start, end
        arguments = ["mousemove", str(int(x0)), str(int(y0)), "mousedown", "1"]
        for step in range(1, steps + 1):
            x = x0 + (x1 - x0) * step / steps
            y = y0 + (y1 - y0) * step / steps
            arguments += ["mousemove", str(int(x)), str(int(y))]
        arguments += ["mouseup", "1"]
        self._xdotool(*arguments)

    def slow_drag(self, start, end, step=5, every=0.06, hold=0.6):
        """A careful hand's drag: `step` points at a time, one every `every` seconds, then held
        still for `hold` seconds before lifting. The pauses are the hand's, in the one xdotool
        command, so the program gets the stream a person gives it."""
        (x0, y0), (x1, y1) = start, end
        steps = max(1, int(round(max(abs(x1 - x0), abs(y1 - y0)) / step)))
        arguments = ["mousemove", str(int(x0)), str(int(y0)), "mousedown", "1"]
        for index in range(1, steps + 1):
            x = x0 + (x1 - x0) * index / steps
            y = y0 + (y1 - y0) * index / steps
            arguments += ["sleep", str(every), "mousemove", str(int(round(x))), str(int(round(y)))]
        arguments += ["sleep", str(hold), "mouseup", "1"]
        self._xdotool(*arguments)

    def quick_wheel_down(self, x, y, clicks):
        """Notches as a quick finger spins the wheel: each right after the last."""
        self._xdotool("mousemove", str(int(x)), str(int(y)),
                      "click", "--repeat", str(clicks), "--delay", "1", "5")

    def wheel_down(self, x, y, clicks):
        self._xdotool("mousemove", str(int(x)), str(int(y)),
                      "click", "--repeat", str(clicks), "--delay", "20", "5")

    def wheel_up(self, x, y, clicks):
        self._xdotool("mousemove", str(int(x)), str(int(y)),
                      "click", "--repeat", str(clicks), "--delay", "20", "4")

    def screenshot(self, path):
        """Saves the whole display as a PNG."""
        width, height, rows = self._pixels()
        with open(path, "wb") as file:
            file.write(_png(width, height, rows))

    def pixels(self, x, y, width, height):
        """The RGB bytes of a box of the display: what a person sees there, to compare."""
        _, _, rows = self._pixels()
        return b"".join(row[3 * x: 3 * (x + width)] for row in rows[y: y + height])

    def _pixels(self):
        dump = subprocess.run(["xwd", "-root", "-silent", "-display", self.display],
                              env=self.environment, check=True, capture_output=True).stdout
        return _xwd_pixels(dump)


def _xwd_pixels(dump):
    """The RGB rows of a 24/32-bit ZPixmap xwd dump (what Xvfb at depth 24 gives: 32 bits a pixel,
    or 24 while a window of another visual, such as a web page's OpenGL one, is on the display)."""
    header = struct.unpack(">25I", dump[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, byte_order = header[11], header[12], header[7]
    colormap_entries = header[19]
    if bits_per_pixel not in (24, 32):
        raise ValueError(f"xwd dump with {bits_per_pixel} bits per pixel")
    size = bits_per_pixel // 8
    start = header_size + 12 * colormap_entries
    rows = []
    for y in range(height):
        line = dump[start + y * bytes_per_line: start + y * bytes_per_line + size * width]
        row = bytearray(3 * width)
        # Little-endian pixels are B, G, R(, x) in memory; big-endian (x,) R, G, B.
        if byte_order == 0:
            row[0::3], row[1::3], row[2::3] = line[2::size], line[1::size], line[0::size]
        else:
            skip = size - 3
            row[0::3], row[1::3], row[2::3] = line[skip::size], line[skip + 1::size], line[skip + 2::size]
        rows.append(bytes(row))
    return width, height, rows


def _png(width, height, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
