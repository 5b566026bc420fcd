#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QMap>
#include <QString>

#include "media/detail/id3v2_reader.h"

namespace kalvo::detail {

// What a new ID3v2.3 tag is made of.
struct TagContents final {
    // The texts of the frames the program writes, by frame id. A text equal to the one the
    // old tag held keeps the old frame as it was (its description, language and encoding).
    QMap<QString, QString> values;
    // Every frame of the old tag, in file order, and the major version of that tag (0 when
    // the file had none). Frames the program does not write are carried over when their
    // layout is the same in ID3v2.3.
    std::vector<RawFrame> oldFrames;
    int oldMajor = 0;
    // The old tag's size: a new tag that fits is padded to it, so the audio keeps its place.
    qint64 oldSize = 0;
};

// The frame ids written, in their order (ID3v2.3 section 4).
const QStringList& writtenFrameIds();

// The whole tag: header (ID3v2.3 section 3.1), frames and padding. Nothing when the frames
// do not fit into the largest size a tag header can state.
std::optional<QByteArray> buildID3v2Tag(const TagContents& contents);

// The frames of one tag of the file, and that tag's major version.
struct ReadTag final {
    std::vector<RawFrame> frames;
    int major = 0;
};

// The frames of the tags that begin a file, as one ID3v2.3 tag holds them: every tag's frames
// in turn in ID3v2.3's layout, but a frame of a later tag where an earlier one holds the same:
// one of its id, or where a tag may hold several of an id (ID3v2.3 section 4), one with its
// description, language, owner, or else the same contents.
std::vector<RawFrame> mergedFrames(const std::vector<ReadTag>& tags);

// One frame's data as ID3v2.3 holds it: a source frame of major version 3 as it is, one of
// version 4 when its layout is the same in ID3v2.3 or its texts can be encoded anew;
// nothing for a frame ID3v2.3 does not know.
std::optional<QByteArray> asVersion3(const RawFrame& frame, int major);

// The data of a new text frame ("T..."), comment, or link frame ("W...", "WXXX") holding
// `text`; nothing for an empty link, since a frame may not be empty (ID3v2.3 section 4).
std::optional<QByteArray> newFrameData(const QString& id, const QString& text);

} // namespace kalvo::detail
