#!/usr/bin/python3
"""Saves the same new tags into every MP3 file of a folder with mutagen, in one process, and
prints the seconds it took. Usage: bench_id3_write_mutagen.py folder [run]"""
import glob
import os
import sys
import time

from mutagen.id3 import ID3, ID3NoHeaderError, COMM, TALB, TIT2, TPE1, TYER


def main():
    paths = sorted(glob.glob(os.path.join(sys.argv[1], "*.mp3")))
    run = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    start = time.perf_counter()
    for i, path in enumerate(paths):
        try:
            tags = ID3(path)
        except ID3NoHeaderError:
            tags = ID3()
        tags.add(TIT2(encoding=0, text="Title %d %d" % (run, i)))
        tags.add(TPE1(encoding=0, text="Artist"))
        tags.add(TALB(encoding=0, text="Album"))
        tags.add(TYER(encoding=0, text="2024"))
        tags.add(COMM(encoding=0, lang="eng", desc="", text="Comment"))
        tags.save(path, v2_version=3, v1=2)
    print("%.6f" % (time.perf_counter() - start))


if __name__ == "__main__":
    main()
