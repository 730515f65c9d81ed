#!/usr/bin/env python3
"""Writes the demo data's short tones (RIFF WAVE, PCM 16-bit mono 22050 Hz):
Data/Sons/Cloche.wav, a bell-like 0.3 s tone that fades out, and Data/Sons/Bip.wav, a 0.1 s
beep; and Data/Sons/Vent.ogg, 2 s of wind that loops without a seam, encoded with oggenc
(quality 3) from a WAVE made the same way. The music is no committed file: the build makes
Data/Sons/Musique.wav with tools/musicgen. Run from the project's root:
python3 sound/MakeDemoTones.py"""
import math
import os
import random
import struct
import subprocess
import tempfile

RATE = 22050


def wave(path, samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(s * 32767)))) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def bell(seconds):
    n = int(RATE * seconds)
    for i in range(n):
        t = i / RATE
        env = math.exp(-6.0 * t)
        yield 0.5 * env * (math.sin(2 * math.pi * 660 * t) + 0.4 * math.sin(2 * math.pi * 1320 * t + 0.3))


def beep(seconds):
    n = int(RATE * seconds)
    for i in range(n):
        t = i / RATE
        ramp = min(1.0, i / 200.0, (n - i) / 200.0)
        yield 0.4 * ramp * math.sin(2 * math.pi * 880 * t)


def wind(seconds):
    # Noise through a slowly swept low-pass filter; the gusts follow a whole number of cycles
    # and the filter runs one lap before the kept one, so the end meets the start.
    rng = random.Random(7)
    n = int(RATE * seconds)
    noise = [rng.uniform(-1.0, 1.0) for _ in range(n)]
    y = 0.0
    out = []
    for lap in range(2):
        for i in range(n):
            t = i / RATE
            gust = 0.6 + 0.4 * math.sin(2 * math.pi * t / seconds)
            a = 0.02 + 0.05 * gust
            y += a * (noise[i] - y)
            if lap == 1:
                out.append(1.5 * gust * y)
    return out


def ogg(path, samples, quality="3"):
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "source.wav")
        wave(source, samples)
        subprocess.run(["oggenc", "-Q", "-q", quality, "-o", path, source], check=True)


root = "data/Kardun/Data/Sons"
wave(os.path.join(root, "Cloche.wav"), list(bell(0.3)))
wave(os.path.join(root, "Bip.wav"), list(beep(0.1)))
ogg(os.path.join(root, "Vent.ogg"), wind(2.0))
