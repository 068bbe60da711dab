#!/usr/bin/env python3
"""Generates the client's two alarm sounds (16-bit mono PCM WAV, 16 kHz).

Alm_MD.wav  motion detection: a two-note chime, rising, played twice.
Alm_DI.wav  digital input:    a pulsed two-tone warble, more urgent.

Both are synthesised here from sine waves with short fades, so the files are
our own and reproducible: run it with the output folder as argument
(default: the folder of this script) and commit the result.
"""
import math
import os
import struct
import sys
import wave

RATE = 16000
AMPLITUDE = 0.45


def envelope(i, n, fade):
    """Linear fade in and out over `fade` samples, so no note clicks."""
    return min(1.0, i / fade, (n - 1 - i) / fade)


def tone(freqs, seconds, fade=0.01):
    n = int(RATE * seconds)
    f = max(1, int(RATE * fade))
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(math.sin(2 * math.pi * fr * t) for fr in freqs) / len(freqs)
        out.append(v * envelope(i, n, f))
    return out


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def motion():
    # A soft chime: fundamental plus a quiet octave, notes E5 then A5.
    chime = (tone([659.3, 1318.5], 0.22, 0.02) + silence(0.04) + tone([880.0, 1760.0], 0.34, 0.03))
    return chime + silence(0.18) + chime + silence(0.1)


def digital_input():
    pulses = []
    for _ in range(4):
        pulses += tone([1046.5], 0.12) + tone([784.0], 0.12) + silence(0.06)
    return pulses + silence(0.1)


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * AMPLITUDE * 32767))
                               for s in samples))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "Alm_MD.wav"), motion())
    write(os.path.join(folder, "Alm_DI.wav"), digital_input())


if __name__ == "__main__":
    main()
