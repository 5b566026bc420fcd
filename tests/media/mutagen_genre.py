#!/usr/bin/python3
"""Tags an MP3 file with mutagen: the title "Old", the artists "Alpha" and "Beta" and the
given genre texts, saved as ID3v2.<version>, several values of a frame separated by NUL in
both versions (set file version text...); or prints what mutagen reads of the file's title,
genres and artists as JSON (get file)."""
import json
import sys

from mutagen.id3 import ID3, TCON, TIT2, TPE1


def main(args):
    if args[0] == "set":
        path, version, texts = args[1], int(args[2]), args[3:]
        tags = ID3()
        tags.add(TIT2(encoding=3, text="Old"))
        tags.add(TPE1(encoding=3, text=["Alpha", "Beta"]))
        tags.add(TCON(encoding=3, text=texts))
        tags.save(path, v2_version=version, v23_sep=None)
        return
    tags = ID3(args[1])
    genre = tags.get("TCON")
    artists = tags.get("TPE1")
    print(json.dumps({"title": str(tags["TIT2"]), "genres": genre.genres if genre else None,
                      "artists": artists.text if artists else None}))


main(sys.argv[1:])
