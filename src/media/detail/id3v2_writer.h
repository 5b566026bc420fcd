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
    // The frames of the old tags as one ID3v2.3 tag holds them (mergedFrames), in file order.
    // Frames the program does not write are carried over.
    std::vector<RawFrame> oldFrames;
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

// The frames of the tags that begin a file, one or more, as one ID3v2.3 tag holds them: every
// tag's frames in turn, but a frame of a later tag where an earlier one holds the same: one of
// its id, or where a tag may hold several of an id (ID3v2.3 section 4), one with its
// description, language, owner, or else the same contents.
// A frame of an ID3v2.3 tag is taken as it is. One of an ID3v2.2 tag is taken under its ID3v2.3
// id (version3IdOf), a picture's image format made a MIME type; one without such an id is left
// out. One of an ID3v2.4 tag is taken as it is where ID3v2.3 lays it out alike, else with its
// texts encoded anew; of the frames ID3v2.4 added, the recording time is taken as the year,
// date and time frames, the original release time as the original release year, and the
// involved people and musician credits as one involved people list (ID3v2.3 sections 4.2.1 and
// 4.4), each where the tag holds no such frame of ID3v2.3 itself. The other frames ID3v2.4
// added are left out: ID3v2.3 has no frame for them, or for the relative volume and the
// equalisation one of another layout. So is a tag of any other version.
std::vector<RawFrame> mergedFrames(const std::vector<ReadTag>& tags);

// The data of a new text frame ("T..."), comment, or link frame ("W...", "WXXX") holding
// `text`; nothing for an empty link, since a frame may not be empty (ID3v2.3 section 4).
std::optional<QByteArray> newFrameData(const QString& id, const QString& text);

} // namespace kalvo::detail
