#!/usr/bin/python3
"""Prints what mutagen reads from an MP3 file as JSON: the audio length (null where mutagen finds
no MPEG frame to sync to), the ID3v2 version, every ID3v2 frame by its key with its texts, link,
people or picture's MIME type and size, the same once mutagen has made the frames ID3v2.4's, and
the ID3v1 fields."""
import json
import sys

from mutagen.id3 import ID3, ID3NoHeaderError
from mutagen.mp3 import MP3, HeaderNotFoundError


def frame_value(frame):
    if hasattr(frame, "mime"):
        return [frame.mime, len(frame.data)]
    if hasattr(frame, "people"):
        return [text for pair in frame.people for text in pair]
    if hasattr(frame, "url"):
        return [frame.url]
    if hasattr(frame, "text"):
        return [str(t) for t in frame.text]
    if hasattr(frame, "data"):
        return [len(frame.data)]
    return [str(frame)]


def main(path):
    try:
        length = MP3(path).info.length
    except HeaderNotFoundError:
        # Audio bytes made up by a test hold no run of frames to sync to; the tags still read.
        length = None
    out = {"length": length}
    try:
        tags = ID3(path, translate=False)
        out["version"] = tags.version[1]
        out["v2"] = {key: frame_value(frame) for key, frame in tags.items()}
        # The frames as mutagen makes them its own, ID3v2.4's.
        out["v24"] = {key: frame_value(frame) for key, frame in ID3(path).items()}
    except ID3NoHeaderError:
        out["v2"] = None
    with open(path, "rb") as f:
        f.seek(-128, 2)
        record = f.read(128)
    if record[:3] == b"TAG":
        field = lambda a, b: record[a:b].split(b"\0")[0].decode("latin-1").strip()
        out["v1"] = {"title": field(3, 33), "artist": field(33, 63), "album": field(63, 93),
                     "year": field(93, 97), "genre": record[127]}
    print(json.dumps(out))


main(sys.argv[1])
