#!/usr/bin/python3
"""Adds a picture, a user text, lyrics and an album artist to an MP3 file with mutagen and
saves the tag as ID3v2.<version>. Usage: mutagen_add_frames.py file version"""
import sys

from mutagen.id3 import ID3, APIC, TPE2, TXXX, USLT


def main(path, version):
    tags = ID3(path)
    encoding = 3 if version == 4 else 1
    tags.add(APIC(encoding=encoding, mime="image/png", type=3, desc="Cover \u2713", data=b"\x89PNG" * 7000))
    tags.add(TXXX(encoding=encoding, desc="MOOD", text="ruhig \u2713"))
    tags.add(TXXX(encoding=0, desc="TEMPO", text="slow"))
    tags.add(USLT(encoding=encoding, lang="eng", desc="", text="la la \u2713"))
    tags.add(TPE2(encoding=encoding, text="Band \u2713"))
    tags.save(path, v2_version=version)


main(sys.argv[1], int(sys.argv[2]))
