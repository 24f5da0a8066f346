#!/usr/bin/python3
"""What yestral-mail delivers, as real readers of mail, mailboxes, pages and
pictures see it.

  message FILE PLAIN HTML  the message parsed by Python's email package: no
                           defects, multipart/alternative with text/plain then
                           text/html, the parts equal to the files PLAIN and
                           HTML, the headers that must be there; prints the
                           decoded headers
  maildir DIR OUT          the only message of a maildir, written to OUT
  page-text DOM            the text of a page's body as a browser's DOM dump holds it
  colours PNG NAME=#RRGGBB...  a screenshot's pixels: the corner's colour, the
                           percentage of black, and how many are near each
                           colour named, a line each
Exits 1 with the reason on standard error when a check fails.
"""
import email
import email.policy
import email.utils
import html.parser
import mailbox
import re
import struct
import sys
import zlib


def fail(reason):
    sys.stderr.write(reason + "\n")
    sys.exit(1)


def check_message(path, plain_path, html_path):
    raw = open(path, "rb").read()
    for number, line in enumerate(raw.split(b"\n"), 1):
        if len(line.rstrip(b"\r")) > 998:
            fail(f"line {number} is longer than 998 bytes")
        if any(byte >= 0x80 for byte in line):
            fail(f"line {number} has bytes other than ASCII: {line[:80]!r}")
    message = email.message_from_bytes(raw, policy=email.policy.default)
    for part in message.walk():
        if part.defects:
            fail(f"defects in {part.get_content_type()}: {part.defects}")
        for name, value in part.items():
            if getattr(value, "defects", None):
                fail(f"defects in the header {name}: {value.defects}")
    if message.get_content_type() != "multipart/alternative":
        fail("the message is " + message.get_content_type())
    parts = list(message.iter_parts())
    types = [part.get_content_type() for part in parts]
    if types != ["text/plain", "text/html"]:
        fail(f"the parts are {types}")
    for part, expected_path in zip(parts, [plain_path, html_path]):
        if part.get_content_charset() != "utf-8":
            fail(f"{part.get_content_type()} is in {part.get_content_charset()}")
        if part["Content-Transfer-Encoding"] not in ("quoted-printable", "base64"):
            fail(f"{part.get_content_type()} is sent as {part['Content-Transfer-Encoding']}")
        expected = open(expected_path, "rb").read().decode("utf-8")
        content = part.get_content()
        if content != expected:
            fail(f"{part.get_content_type()} differs:\n{content!r}\nexpected:\n{expected!r}")
        if "\x1b" in content:
            fail(f"{part.get_content_type()} holds an escape code")
    for name in ("From", "Subject", "Date", "Message-ID", "MIME-Version", "Auto-Submitted"):
        if message[name] is None:
            fail(f"no {name} header")
    if email.utils.parsedate_to_datetime(message["Date"]) is None:
        fail("the Date header is no date")
    if not re.fullmatch(r"<[^<>@\s]+@[^<>@\s]+>", message["Message-ID"]):
        fail("the Message-ID is " + message["Message-ID"])
    for name, value in message.items():
        print(f"{name}: {value}")


def only_of_maildir(path, out):
    messages = list(mailbox.Maildir(path, create=False))
    if len(messages) != 1:
        fail(f"the maildir holds {len(messages)} messages")
    open(out, "wb").write(messages[0].as_bytes())


class BodyText(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.in_body = False
        self.text = []

    def handle_starttag(self, tag, attrs):
        if tag == "body":
            self.in_body = True

    def handle_endtag(self, tag):
        if tag == "body":
            self.in_body = False

    def handle_data(self, data):
        if self.in_body:
            self.text.append(data)


def page_text(path):
    reader = BodyText()
    reader.feed(open(path, encoding="utf-8").read())
    sys.stdout.write("".join(reader.text))


def png_pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("not a PNG file")
    at, chunks, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        fail(f"a PNG this reader does not read: depth {depth}, colour type {colour_type}")
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - corner))
                nearest = (left, up, corner)[distances.index(min(distances))]
                line[x] = (line[x] + nearest) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def colours(path, wanted):
    width, height, channels, rows = png_pixels(path)
    counts = {name: 0 for name in wanted}
    black = 0
    for line in rows:
        for x in range(0, width * channels, channels):
            pixel = (line[x], line[x + 1], line[x + 2])
            if max(pixel) < 16:
                black += 1
                continue
            for name, target in wanted.items():
                if all(abs(a - b) <= 24 for a, b in zip(pixel, target)):
                    counts[name] += 1
    print("corner", *rows[0][0:3])
    print("black", round(100 * black / (width * height)))
    for name, count in counts.items():
        print(name, count)


def main():
    command = sys.argv[1]
    if command == "message":
        check_message(*sys.argv[2:5])
    elif command == "maildir":
        only_of_maildir(*sys.argv[2:4])
    elif command == "page-text":
        page_text(sys.argv[2])
    elif command == "colours":
        wanted = {}
        for word in sys.argv[3:]:
            name, value = word.split("=")
            wanted[name] = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
        colours(sys.argv[2], wanted)
    else:
        fail("no such command: " + command)


main()
