"""Files of twenty common kinds, made with Python's standard library alone, each of its own
content from a seed: what a camera card, a phone or a USB stick holds, for finding files by
their content."""

import io
import lzma
import math
import os
import random
import sqlite3
import struct
import tarfile
import tempfile
import wave
import zipfile
import zlib


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(rng, size):
    width = 128
    height = max(8, size // (width * 3))
    rows = b"".join(b"\0" + rng.randbytes(width * 3) for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(rows))
            + _chunk(b"IEND", b""))


def bmp(rng, size):
    width = 128
    height = max(8, size // (width * 3))
    pixels = rng.randbytes(width * 3 * height)
    return (b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
            + pixels)


def gif(rng, size):
    # 7-bit codes with a clear code every 126 pixels: valid LZW that never grows its table.
    width = 256
    height = max(4, size // width)
    palette = b"".join(bytes((i * 2, i * 2, i * 2)) for i in range(128))
    pixels = [rng.randrange(128) for _ in range(width * height)]
    codes = []
    for start in range(0, len(pixels), 126):
        codes.append(128)
        codes.extend(pixels[start:start + 126])
    codes.append(129)
    bits = 0
    count = 0
    packed = bytearray()
    for code in codes:
        bits |= code << count
        count += 8
        while count >= 8:
            packed.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        packed.append(bits & 0xFF)
    blocks = b"".join(bytes((len(packed[i:i + 255]),)) + packed[i:i + 255]
                      for i in range(0, len(packed), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF6, 0, 0) + palette
            + b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x07" + blocks + b"\0;")


def wav(rng, size):
    out = io.BytesIO()
    with wave.open(out, "wb") as sound:
        sound.setnchannels(2)
        sound.setsampwidth(2)
        sound.setframerate(44100)
        sound.writeframes(rng.randbytes(size // 4 * 4))
    return out.getvalue()


def mp3(rng, size):
    # MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417-byte frames, after an ID3v2 tag.
    tag = b"ID3\x03\0\0\0\0\0\x0a" + b"TIT2\0\0\0\0\0\0"
    frames = b"".join(b"\xff\xfb\x90\x64" + rng.randbytes(413) for _ in range(max(8, size // 417)))
    return tag + frames


def mp4(rng, size):
    def box(kind, data):
        return struct.pack(">I", 8 + len(data)) + kind + data
    ftyp = box(b"ftyp", b"isom\0\0\x02\0isomiso2avc1mp41")
    mdat = box(b"mdat", rng.randbytes(size))
    mvhd = box(b"mvhd", b"\0" * 4 + struct.pack(">IIII", 0, 0, 1000, 1000) + b"\0\x01\0\0\x01\0"
               + b"\0" * 10 + struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)
               + b"\0" * 24 + struct.pack(">I", 2))
    return ftyp + mdat + box(b"moov", mvhd)


def jpg(rng, size):
    return _Jpeg(rng, size).data


def pdf(rng, size):
    text = " ".join("%08x" % rng.getrandbits(32) for _ in range(size // 9))
    stream = zlib.compress(("BT /F1 10 Tf 20 800 Td (%s) Tj ET" % text).encode())
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>",
               b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) + stream
               + b"\nendstream",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1,
                                                                             xref)
    return bytes(out)


def _office(members, rng, size, first=None):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        if first:
            archive.writestr(first[0], first[1], compress_type=zipfile.ZIP_STORED)
        for name, text in members:
            archive.writestr(name, text, compress_type=zipfile.ZIP_DEFLATED)
        archive.writestr("media/blob.bin", rng.randbytes(size), compress_type=zipfile.ZIP_STORED)
    return out.getvalue()


def docx(rng, size):
    return _office([
        ("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats'
         '.org/package/2006/content-types"><Override PartName="/word/document.xml" ContentType="'
         'application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
         '</Types>'),
        ("_rels/.rels", '<?xml version="1.0"?><Relationships/>'),
        ("word/document.xml", '<?xml version="1.0"?><w:document xmlns:w="http://schemas.'
         'openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>%x</w:t></w:r>'
         '</w:p></w:body></w:document>' % rng.getrandbits(64))], rng, size)


def xlsx(rng, size):
    return _office([
        ("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats'
         '.org/package/2006/content-types"><Override PartName="/xl/workbook.xml" ContentType="'
         'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/></Types>'),
        ("_rels/.rels", '<?xml version="1.0"?><Relationships/>'),
        ("xl/workbook.xml", '<?xml version="1.0"?><workbook/>')], rng, size)


def odt(rng, size):
    return _office([("content.xml", '<?xml version="1.0"?><office:document-content/>'),
                    ("META-INF/manifest.xml", '<?xml version="1.0"?><manifest:manifest/>')],
                   rng, size, ("mimetype", "application/vnd.oasis.opendocument.text"))


def zip_(rng, size):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        archive.writestr("notes.txt", "%x" % rng.getrandbits(64))
        archive.writestr("data.bin", rng.randbytes(size), compress_type=zipfile.ZIP_STORED)
    return out.getvalue()


def tar(rng, size):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as archive:
        data = rng.randbytes(size)
        info = tarfile.TarInfo("data.bin")
        info.size = len(data)
        info.mtime = 1700000000
        archive.addfile(info, io.BytesIO(data))
    return out.getvalue()


def xz(rng, size):
    return lzma.compress(rng.randbytes(size))


def sqlite(rng, size):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "db")
        connection = sqlite3.connect(path)
        connection.execute("create table photos (id integer primary key, data blob)")
        for index in range(max(1, size // 4000)):
            connection.execute("insert into photos values (?, ?)", (index, rng.randbytes(3900)))
        connection.commit()
        connection.close()
        with open(path, "rb") as database:
            return database.read()


def rtf(rng, size):
    words = " ".join("%08x" % rng.getrandbits(32) for _ in range(size // 9))
    return ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\f0\\fs24 %s\\par}" % words).encode()


def au(rng, size):
    data = rng.randbytes(size // 4 * 4)
    return b".snd" + struct.pack(">IIIII", 24, len(data), 3, 44100, 2) + data


def aif(rng, size):
    frames = size // 4
    data = rng.randbytes(frames * 4)
    # 44100 as an 80-bit extended number.
    rate = b"\x40\x0e\xac\x44" + b"\0" * 6
    comm = b"COMM" + struct.pack(">IhIh", 18, 2, frames, 16) + rate
    ssnd = b"SSND" + struct.pack(">III", 8 + len(data), 0, 0) + data
    body = b"AIFF" + comm + ssnd
    return b"FORM" + struct.pack(">I", len(body)) + body


def mid(rng, size):
    events = bytearray()
    for _ in range(size // 8):
        note = rng.randrange(40, 90)
        events += bytes((rng.randrange(1, 100), 0x90, note, 64, 60, 0x80, note, 0))
    events += b"\0\xff\x2f\0"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(events)) + bytes(events)


def swf(rng, size):
    # An uncompressed movie: its header's frame size, rate and count, then a tag of data.
    body = b"\x78\x00\x05\x5f\x00\x00\x0f\xa0\x00" + b"\x00\x18\x01\x00"
    data = rng.randbytes(size)
    tag = struct.pack("<HI", (77 << 6) | 0x3F, len(data)) + data + b"\0\0"
    return b"FWS\x0a" + struct.pack("<I", 8 + len(body) + len(tag)) + body + tag


KINDS = {
    "jpg": jpg, "png": png, "bmp": bmp, "gif": gif, "wav": wav, "mp3": mp3, "mp4": mp4,
    "au": au, "aif": aif, "mid": mid, "swf": swf, "pdf": pdf, "docx": docx, "xlsx": xlsx,
    "odt": odt, "zip": zip_, "tar": tar, "xz": xz, "sqlite": sqlite, "rtf": rtf,
}


class _Jpeg:
    """A baseline greyscale JPEG of random 8x8 blocks, coded with the standard tables."""

    ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48,
              41, 34, 27, 20, 13, 6, 7, 14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15,
              23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63]
    DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
    DC_VALUES = list(range(12))
    AC_BITS = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d]
    AC_VALUES = bytes.fromhex(
        "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a"
        "25262728292a3435363738393a434445464748494a535455565758595a636465666768696a73747576777879"
        "7a838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9"
        "cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa")

    def __init__(self, rng, size):
        side = max(16, int(math.sqrt(size * 1.5)) // 8 * 8)
        self.bits = 0
        self.count = 0
        self.out = bytearray()
        dc = self._codes(self.DC_BITS, self.DC_VALUES)
        ac = self._codes(self.AC_BITS, self.AC_VALUES)
        previous = 0
        for _ in range((side // 8) ** 2):
            block = [0] * 64
            block[0] = rng.randrange(-60, 60)
            for index in range(1, 64):
                if rng.random() < 0.35:
                    block[index] = rng.randrange(-20, 21)
            self._put_value(dc, block[0] - previous, 0)
            previous = block[0]
            run = 0
            for index in range(1, 64):
                value = block[self.ZIGZAG[index]]
                if value == 0:
                    run += 1
                    continue
                while run > 15:
                    self._put(*ac[0xF0])
                    run -= 16
                self._put_value(ac, value, run)
                run = 0
            if run:
                self._put(*ac[0x00])
        if self.count:
            self._put((1 << (8 - self.count)) - 1, 8 - self.count)
        header = bytearray(b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
        header += b"\xff\xdb\x00\x43\x00" + bytes([1] * 64)
        header += b"\xff\xc0\x00\x0b\x08" + struct.pack(">HH", side, side) + b"\x01\x01\x11\x00"
        for table, bits, values in ((0x00, self.DC_BITS, self.DC_VALUES),
                                    (0x10, self.AC_BITS, self.AC_VALUES)):
            body = bytes([table]) + bytes(bits) + bytes(values)
            header += b"\xff\xc4" + struct.pack(">H", 2 + len(body)) + body
        header += b"\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00"
        self.data = bytes(header + self.out + b"\xff\xd9")

    @staticmethod
    def _codes(bits, values):
        codes = {}
        code = 0
        at = 0
        for length, count in enumerate(bits, 1):
            for _ in range(count):
                codes[values[at]] = (code, length)
                code += 1
                at += 1
            code <<= 1
        return codes

    def _put(self, code, length):
        for shift in range(length - 1, -1, -1):
            self.bits = (self.bits << 1) | ((code >> shift) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.bits)
                if self.bits == 0xFF:
                    self.out.append(0)
                self.bits = 0
                self.count = 0

    def _put_value(self, table, value, run):
        magnitude = abs(value).bit_length()
        self._put(*table[(run << 4) | magnitude])
        if magnitude:
            self._put(value if value > 0 else value + (1 << magnitude) - 1, magnitude)


def make(kind, seed, size):
    return KINDS[kind](random.Random(seed), size)
