// Writing the tags of clsMP3Infos: a new ID3v2.3 tag and ID3v1 record around the audio
// data of the file as it was read.
#include "media/clsMP3Infos.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <utility>

#include <QMap>

#include "core/text_helpers.h"
#include "media/detail/id3v2_writer.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo {

namespace {

Error writeError(const QString& path, const QString& message)
{
    return Error {ErrorCode::PathAccess, path, message};
}

// The text a frame is written with. A text set by the program is cleaned of blanks and NULs;
// one still as read keeps the NULs between its values (ID3v2.4 frames section 4.2), so that it
// matches the frame it came from, which is then written back as it was instead of as one
// value run together.
QString textToWrite(const detail::FrameTable& frames, const QString& id)
{
    const detail::FrameEntry entry = frames.value(id);
    return entry.content.isEmpty() ? cleanString(entry.text) : trimBlanks(entry.text);
}

// Where the tags and the audio data of a file lie as a save finds them, after its ID3v2 tags
// and before its ID3v1 record, found as getFileInfos finds them.
struct TagLayout final {
    // Where each ID3v2 tag at the start begins, and its header.
    std::vector<std::pair<qint64, detail::ID3v2Header>> tags;
    qint64 audioStart = 0;
    qint64 audioEnd = 0;
};

Result<TagLayout> tagLayoutOf(int fd, qint64 size, const QString& path)
{
    TagLayout layout;
    for (int i = 0; i < detail::MostLeadingTags; ++i) {
        const auto head = readAt(fd, layout.audioStart, std::min<qint64>(size - layout.audioStart, 10), path);
        if (!head)
            return head.error();
        const auto header = detail::parseID3v2Header(*head);
        if (!header || (i > 0 && header->totalLength() > size - layout.audioStart))
            break;
        layout.tags.emplace_back(layout.audioStart, *header);
        layout.audioStart += header->totalLength();
    }
    layout.audioEnd = size;
    if (size >= ID3v1Record::Size) {
        const auto tail = readAt(fd, size - ID3v1Record::Size, ID3v1Record::Size, path);
        if (!tail)
            return tail.error();
        if (ID3v1Record(*tail).hasMarker())
            layout.audioEnd -= ID3v1Record::Size;
    }
    // As the reader, a tag after the first that reaches into the records is audio.
    while (layout.tags.size() > 1 && layout.audioStart > layout.audioEnd) {
        layout.audioStart -= layout.tags.back().second.totalLength();
        layout.tags.pop_back();
    }
    return layout;
}

// The frames of the tags that `layout` found, whose bytes `bytes` are.
void readTags(
    const TagLayout& layout, QByteArrayView bytes, detail::TagContents& contents, detail::FrameTable* table)
{
    std::vector<detail::ReadTag> tags;
    QString genre;
    for (const auto& [at, header] : layout.tags) {
        const QByteArrayView body = bytes.sliced(std::min<qint64>(at + 10, bytes.size()));
        tags.push_back({detail::listID3v2Frames(body, header), header.major});
        if (table)
            detail::readID3v2Frames(body, header, *table, genre);
    }
    if (tags.empty())
        return;
    contents.oldFrames = detail::mergedFrames(tags);
    // The tag that takes their place keeps the audio where it is where their frames fit it.
    contents.oldSize = tags.size() == 1 ? layout.tags.front().second.size : layout.audioStart - 10;
}

} // namespace

// The genre frame's text from the genre text and number, as the genre lists hand them over.
QString clsMP3Infos::genreFrameText() const
{
    const QString g = m_strGenreV2.trimmed().toLower();
    const QString number = QStringLiteral("(%1)").arg(m_lngGenreID);
    if (g == u"cover")
        return QStringLiteral("(CR)") + m_strGenreV2;
    if (g == u"remix")
        return QStringLiteral("(RX)") + m_strGenreV2;
    if (!g.isEmpty() && (m_lngGenreID == 12 || m_lngGenreID == 255))
        return m_strGenreV2;
    if (g.isEmpty() || g == u"other" || g == u"unknown")
        return number;
    return number + m_strGenreV2;
}

QMap<QString, QString> clsMP3Infos::frameValues(const detail::FrameTable& asRead) const
{
    QMap<QString, QString> values;
    for (int number = 0; number <= int(ID3Element::Year); ++number) {
        const auto element = ID3Element(number);
        // The genre frame is built from the genre members below; the length and media type
        // are not in the write list, so their frames are carried over as read.
        if (element == ID3Element::Genre || element == ID3Element::Length || element == ID3Element::MediaType)
            continue;
        const QString id = QString::fromLatin1(frameIdOf(element));
        values.insert(
            id, m_setFrames.contains(id) ? cleanString(m_colFrames.value(id).text) : textToWrite(asRead, id));
    }
    const QString genre = QStringLiteral("TCON");
    values.insert(genre, m_genreSet ? cleanString(genreFrameText()) : textToWrite(asRead, genre));
    return values;
}

Result<void> clsMP3Infos::checkWritable() const
{
    if (m_readSnapshot.size < 0)
        return writeError(m_FilePath,
            platformMessage(QStringLiteral("TagsFileNotRead"), QStringLiteral("The file has not been read")));
    // A damaged or crafted size would take audio data for the tag, or find none at all.
    if (m_audioStart > m_audioEnd)
        return writeError(m_FilePath,
            platformMessage(QStringLiteral("TagsTagTooLong"),
                QStringLiteral("The ID3v2 tag claims more bytes than the file holds")));
    return {};
}

Result<void> clsMP3Infos::updateFileInfos(
    bool blnWrite_v1, bool blnWrite_v2, const RewriteHooks& hooks, UnfinishableFile unfinishable)
{
    m_writtenOverLeft = {};
    if (const auto writable = checkWritable(); !writable)
        return writable;
    QByteArray record = m_recID3v1.bytes();
    WrittenOverLeft left;
    record.replace(0, 3, "TAG");
    QByteArray tag;
    qint64 audioLength = 0;
    // Saved over all the same, the song is written as it is now: what the user asked for is
    // saved into it, whatever the read before showed of a song whose record only a save finds.
    const bool overAllTheSame = unfinishable == UnfinishableFile::WriteOver;
    auto write = [&](int file, NewFileContents& newContents) -> Result<void> {
        const auto changed = [this] {
            return writeError(m_FilePath,
                platformMessage(QStringLiteral("TagsFileChanged"),
                    QStringLiteral("The file was changed since it was read")));
        };
        // A file read while a cut-off save had it part-written was read as that save leaves
        // it, which the rewrite has just brought about; one read whole and cut off since by
        // another writer was not.
        const FileSnapshot now = takeFileSnapshot(file);
        if (!overAllTheSame
            && (newContents.finishedInterruptedSave() ? newContents.snapshotBeforeFinishing() : now)
                != m_readSnapshot)
            return changed();
        left = newContents.writtenOverLeft();
        // Another program may have written the file while it was read, and put its size and
        // time back since: with the file now held for this write, its tags and record have to
        // lie where the read found them, or the audio data would be cut or moved wrongly. The
        // song ends where the contents the save starts from end, before the record of a save
        // finished but for its cut where the file still holds one.
        const auto layout = tagLayoutOf(file, newContents.oldSize(), m_FilePath);
        if (!layout)
            return layout.error();
        if (!overAllTheSame
            && std::pair {layout->audioStart, layout->audioEnd} != std::pair {m_audioStart, m_audioEnd})
            return changed();
        if (layout->audioStart > layout->audioEnd)
            return writeError(m_FilePath,
                platformMessage(QStringLiteral("TagsTagTooLong"),
                    QStringLiteral("The ID3v2 tag claims more bytes than the file holds")));
        detail::TagContents contents;
        detail::FrameTable asRead;
        if (!layout->tags.empty()) {
            const auto old = readAt(file, 0, layout->audioStart, m_FilePath);
            if (!old)
                return old.error();
            readTags(*layout, *old, contents, overAllTheSame ? &asRead : nullptr);
        }
        contents.values = frameValues(overAllTheSame ? asRead : m_colFrames);
        if (blnWrite_v2) {
            const auto built = detail::buildID3v2Tag(contents);
            if (!built)
                return writeError(m_FilePath,
                    platformMessage(
                        QStringLiteral("TagsTagTooLarge"), QStringLiteral("The ID3v2 tag is too large")));
            tag = *built;
        }
        // A tag that fits the old one's space (padding and all) leaves the audio data where
        // they are: only the tag and the record change.
        if (const auto put = newContents.put(0, tag); !put)
            return put;
        audioLength = layout->audioEnd - layout->audioStart;
        if (tag.size() != layout->audioStart) {
            if (const auto copied = newContents.copy(layout->audioStart, audioLength, tag.size()); !copied)
                return copied;
        }
        const qint64 audioEnd = tag.size() + audioLength;
        newContents.setSize(audioEnd + (blnWrite_v1 ? ID3v1Record::Size : 0));
        return blnWrite_v1 ? newContents.put(audioEnd, record) : Result<void>();
    };
    if (const auto rewritten = rewriteUserFile(m_FilePath, write, hooks, unfinishable); !rewritten) {
        // What setting the file right before the save could not, the save that failed after it
        // says all the same: the file holds it either way.
        m_writtenOverLeft = left;
        return rewritten;
    }
    if (overAllTheSame) {
        // The values are read from the song as saved, which the read before may not have shown.
        const QString path = m_FilePath;
        setFilePath(path);
        getFileInfos();
        m_writtenOverLeft = left;
        return {};
    }

    // The values now describe the new file, so that a second write starts from it.
    if (m_header.frequency != 0)
        m_HeaderPosition += tag.size() - m_audioStart;
    m_audioStart = tag.size();
    m_audioEnd = m_audioStart + audioLength;
    m_boolID3v1 = blnWrite_v1;
    if (blnWrite_v1)
        m_recID3v1 = ID3v1Record(record);
    m_boolID3v2 = blnWrite_v2;
    m_intTagVersion = blnWrite_v2 ? 3 : 0;
    m_lngTagSize = blnWrite_v2 ? tag.size() - 10 : 0;
    m_FileSize = audioLength + (blnWrite_v1 ? ID3v1Record::Size : 0);
    m_readSnapshot = takeFileSnapshot(m_FilePath);
    m_cutOffSave = FinishedContents::State::Whole;
    m_writtenOverLeft = left;
    return {};
}

} // namespace kalvo
