#!/usr/bin/python3
"""Reads the stream information and tags of every MP3 file in a folder with mutagen and
prints the time per file. Usage: bench_mp3_mutagen.py folder [rounds]"""
import glob
import os
import sys
import time

from mutagen.mp3 import MP3


def main():
    folder = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    paths = sorted(glob.glob(os.path.join(folder, "*.mp3")))
    best = None
    for _ in range(rounds):
        start = time.perf_counter()
        for path in paths:
            audio = MP3(path)
            audio.info.bitrate
            audio.tags
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    print("mutagen: %d files, %.1f us per file (best of %d rounds)"
          % (len(paths), best * 1e6 / max(len(paths), 1), rounds))


if __name__ == "__main__":
    main()
