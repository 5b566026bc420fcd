#!/usr/bin/python3
"""Tags an MP3 file with mutagen: the title "Old" and the given genre texts, saved as
ID3v2.<version> (set file version text...), or prints what mutagen reads of the file's title
and genre frame as JSON (get file)."""
import json
import sys

from mutagen.id3 import ID3, TCON, TIT2


def main(args):
    if args[0] == "set":
        path, version, texts = args[1], int(args[2]), args[3:]
        tags = ID3()
        tags.add(TIT2(encoding=3, text="Old"))
        tags.add(TCON(encoding=3, text=texts))
        tags.save(path, v2_version=version)
        return
    tags = ID3(args[1])
    genre = tags.get("TCON")
    print(json.dumps({"title": str(tags["TIT2"]), "genres": genre.genres if genre else None}))


main(sys.argv[1:])
