"""Generated media of the demo issues: photographs, a sound, a short video.

Everything is made from a seed, so that packing twice gives the same bytes.
"""

import io
import math
import random
import struct
import wave

from PIL import Image, ImageDraw, ImageFilter


def _mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


SCENES = ["harbour", "hills", "city", "field", "sunset"]


def photo(seed, width, height, scene=None):
    """A PIL image that looks like a landscape or town photograph."""
    rnd = random.Random(seed)
    scene = scene or SCENES[rnd.randrange(len(SCENES))]
    palettes = {
        "harbour": ((120, 170, 220), (225, 235, 245), (40, 80, 120)),
        "hills": ((110, 160, 230), (220, 230, 240), (70, 120, 60)),
        "city": ((150, 170, 200), (230, 225, 215), (90, 90, 100)),
        "field": ((90, 150, 220), (240, 240, 230), (170, 150, 60)),
        "sunset": ((60, 40, 110), (250, 150, 80), (40, 30, 50)),
    }
    top, horizon, ground = palettes[scene]
    img = Image.new("RGB", (width, height))
    d = ImageDraw.Draw(img)
    hy = int(height * rnd.uniform(0.45, 0.62))
    for y in range(hy):
        d.line([(0, y), (width, y)], fill=_mix(top, horizon, y / float(max(1, hy))))
    for y in range(hy, height):
        d.line([(0, y), (width, y)], fill=_mix(ground, (20, 20, 20), (y - hy) / float(max(1, height - hy)) * 0.6))
    # sun
    sx, sy, sr = rnd.uniform(0.1, 0.9) * width, hy * rnd.uniform(0.2, 0.6), height * 0.07
    d.ellipse([sx - sr, sy - sr, sx + sr, sy + sr], fill=(255, 240, 200) if scene != "sunset" else (255, 200, 120))
    if scene in ("hills", "field", "sunset"):
        for layer in range(3):
            pts = [(0, height)]
            base = hy + layer * height * 0.06
            for i in range(9):
                pts.append((width * i / 8.0, base - rnd.uniform(0, height * 0.18)))
            pts.append((width, height))
            shade = _mix(ground, (255, 255, 255), 0.35 - layer * 0.15)
            d.polygon(pts, fill=shade)
    if scene in ("city", "harbour"):
        x = 0
        while x < width:
            w = rnd.randint(width // 20, width // 8)
            h = rnd.randint(height // 8, height // 2)
            c = _mix(ground, (230, 220, 200), rnd.uniform(0.1, 0.6))
            d.rectangle([x, hy - h, x + w, hy + 2], fill=c)
            for wy in range(hy - h + 6, hy - 4, 10):
                for wx in range(x + 4, x + w - 4, 9):
                    if rnd.random() < 0.5:
                        d.rectangle([wx, wy, wx + 3, wy + 4], fill=(250, 230, 160))
            x += w + rnd.randint(0, 6)
    if scene == "harbour":
        for _ in range(4):
            bx, by = rnd.uniform(0.05, 0.85) * width, hy + rnd.uniform(0.1, 0.3) * height
            bw = width * 0.12
            d.polygon([(bx, by), (bx + bw, by), (bx + bw * 0.85, by + 12), (bx + bw * 0.1, by + 12)], fill=(200, 60, 50))
            d.line([(bx + bw / 2, by), (bx + bw / 2, by - bw * 0.8)], fill=(60, 60, 60), width=2)
            d.polygon([(bx + bw / 2, by - bw * 0.8), (bx + bw / 2, by - 4), (bx + bw * 0.95, by - 4)], fill=(245, 245, 240))
    return img.filter(ImageFilter.GaussianBlur(0.8))


def jpeg_bytes(img, quality=82):
    """Baseline JPEG without thumbnails or extra markers."""
    b = io.BytesIO()
    img.save(b, "JPEG", quality=quality, optimize=False, progressive=False)
    return b.getvalue()


def png_bytes(img):
    b = io.BytesIO()
    img.save(b, "PNG", compress_level=3)
    return b.getvalue()


def wav_tone(seconds=2.0, rate=22050, seed=1):
    """A short melody as 16-bit mono WAV."""
    rnd = random.Random(seed)
    notes = [262, 294, 330, 349, 392, 440, 494, 523]
    frames = bytearray()
    n = int(seconds * rate)
    note_len = rate // 4
    freq = notes[0]
    for i in range(n):
        if i % note_len == 0:
            freq = notes[rnd.randrange(len(notes))]
        env = min(1.0, (i % note_len) / 200.0) * (1.0 - (i % note_len) / float(note_len) * 0.7)
        v = int(9000 * env * math.sin(2 * math.pi * freq * i / rate))
        frames += struct.pack("<h", v)
    b = io.BytesIO()
    with wave.open(b, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))
    return b.getvalue()


def _atom(kind, *parts):
    body = b"".join(parts)
    return struct.pack(">I", 8 + len(body)) + kind + body


def mjpeg_mov(seed, width=320, height=180, frames=10, fps=10, label=""):
    """A QuickTime movie of JPEG frames ("jpeg" sample entries): a camera pan over a photograph."""
    base = photo(seed, width * 2, height)
    samples = []
    for i in range(frames):
        x = int(i * (width / float(max(1, frames - 1))))
        frame = base.crop((x, 0, x + width, height))
        d = ImageDraw.Draw(frame)
        d.rectangle([8, height - 22, 8 + 12 * (i + 1), height - 14], fill=(255, 255, 255))
        samples.append(jpeg_bytes(frame, 70))
    timescale = 600
    delta = timescale // fps
    duration = delta * frames
    ftyp = _atom(b"ftyp", b"qt  ", struct.pack(">I", 0x200), b"qt  ")
    mdat_payload = b"".join(samples)
    mdat = _atom(b"mdat", mdat_payload)
    first_offset = len(ftyp) + 8
    unity = struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)
    mvhd = _atom(b"mvhd", struct.pack(">I", 0), struct.pack(">IIII", 0, 0, timescale, duration),
                 struct.pack(">IH", 0x10000, 0x100), b"\0" * 10, unity, b"\0" * 24, struct.pack(">I", 2))
    tkhd = _atom(b"tkhd", struct.pack(">I", 0x000003), struct.pack(">IIII", 0, 0, 1, 0),
                 struct.pack(">I", duration), b"\0" * 8, struct.pack(">HHH", 0, 0, 0), b"\0\0", unity,
                 struct.pack(">II", width << 16, height << 16))
    mdhd = _atom(b"mdhd", struct.pack(">I", 0), struct.pack(">IIII", 0, 0, timescale, duration), struct.pack(">HH", 0, 0))
    name = b"VideoHandler"
    hdlr = _atom(b"hdlr", struct.pack(">I", 0), b"mhlr", b"vide", b"\0" * 12, bytes((len(name),)) + name)
    vmhd = _atom(b"vmhd", struct.pack(">I", 1), struct.pack(">HHHH", 0x40, 0x8000, 0x8000, 0x8000))
    dhdlr = _atom(b"hdlr", struct.pack(">I", 0), b"dhlr", b"alis", b"\0" * 12, b"\0")
    dref = _atom(b"dref", struct.pack(">II", 0, 1), _atom(b"alis", struct.pack(">I", 1)))
    dinf = _atom(b"dinf", dref)
    compressor = b"Photo - JPEG"
    entry_body = (b"\0" * 6 + struct.pack(">H", 1) + struct.pack(">HH", 0, 0) + b"appl" +
                  struct.pack(">II", 0, 512) + struct.pack(">HH", width, height) +
                  struct.pack(">II", 72 << 16, 72 << 16) + struct.pack(">IH", 0, 1) +
                  bytes((len(compressor),)) + compressor.ljust(31, b"\0") + struct.pack(">hh", 24, -1))
    stsd = _atom(b"stsd", struct.pack(">II", 0, 1), struct.pack(">I", 8 + len(entry_body)) + b"jpeg" + entry_body)
    stts = _atom(b"stts", struct.pack(">II", 0, 1), struct.pack(">II", frames, delta))
    stsc = _atom(b"stsc", struct.pack(">II", 0, 1), struct.pack(">III", 1, frames, 1))
    stsz = _atom(b"stsz", struct.pack(">III", 0, 0, frames), b"".join(struct.pack(">I", len(s)) for s in samples))
    stco = _atom(b"stco", struct.pack(">II", 0, 1), struct.pack(">I", first_offset))
    stbl = _atom(b"stbl", stsd, stts, stsc, stsz, stco)
    minf = _atom(b"minf", vmhd, dhdlr, dinf, stbl)
    mdia = _atom(b"mdia", mdhd, hdlr, minf)
    trak = _atom(b"trak", tkhd, mdia)
    moov = _atom(b"moov", mvhd, trak)
    return ftyp + mdat + moov
