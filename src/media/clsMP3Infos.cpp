#include "media/clsMP3Infos.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>

#include <QFile>

#include "app/AppState.h"
#include "app/startup_tables.h"
#include "media/detail/FileRegions.h"
#include "platform/FileDescriptor.h"
#include "platform/file_system.h"

namespace kalvo {

namespace {

// The frame header is searched in this many bytes from the start of the audio data.
constexpr qint64 SearchBytes = 8192;
// The largest body a syncsafe size can state; a larger stated size is damage.
constexpr qint64 MaxTagBytes = qint64(1) << 28;
// The first read from the start of the file, one page: a tag without pictures and the frame
// header after it fit, so most files need one more read, for the ID3v1 record. Every byte
// read is a copy, which costs more than a read call once the file is in the page cache.
constexpr qint64 FirstReadBytes = 4096;

qint64 roundHalfEven(double value)
{
    return static_cast<qint64>(std::nearbyint(value));
}

} // namespace

void clsMP3Infos::setFilePath(const QString& sValue)
{
    resetFileInfos();
    m_FilePath = sValue;
}

void clsMP3Infos::resetFileInfos()
{
    m_FileSize = 0;
    m_header = {};
    m_Frames = 0;
    m_Seconds = 0;
    m_HeaderPosition = 0;
    m_lngTagSize = 0;
    m_intTagVersion = 0;
    m_strGenreV2.clear();
    m_genreSet = false;
    m_colFrames.clear();
    m_setFrames.clear();
    m_audioStart = 0;
    m_audioEnd = 0;
    m_readSnapshot = {};
    m_cutOffSave = FinishedContents::State::Whole;
}

bool clsMP3Infos::getFileInfos()
{
    m_boolID3v1 = false;
    m_boolID3v2 = false;
    // Opening without blocking lets a FIFO or a device be told apart by its descriptor
    // instead of by a look at the path first; only a regular file is read.
    const FileDescriptor fd(
        ::open(QFile::encodeName(m_FilePath).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (!fileExists(m_FilePath))
            return false;
        m_readSnapshot = {};
        return true;
    }
    const FileSnapshot snapshot = takeFileSnapshot(fd.get());
    if (snapshot.size < 0)
        return false;
    m_readSnapshot = snapshot;
    const FinishedContents contents(fd.get(), snapshot.size);
    m_cutOffSave = contents.state();
    const qint64 length = contents.size();
    FileRegions file(contents);
    file.readStartUpTo(FirstReadBytes);
    // The record first: a tag after the first ends where the audio ends at the latest.
    readID3v1(file);
    const qint64 audioStart = readID3v2(file);
    m_audioStart = audioStart;
    m_audioEnd = length - (m_boolID3v1 ? ID3v1Record::Size : 0);
    m_FileSize = std::max<qint64>(0, length - audioStart);
    decodeFrameHeader(file, audioStart);
    return true;
}

void clsMP3Infos::readID3v1(FileRegions& file)
{
    // A file without a record gets an empty one, so that a record written later does not
    // take the file's last audio bytes as its texts. A file that shrank since its length was
    // taken gives fewer bytes, and no record.
    const QByteArrayView bytes = file.bytesAt(file.length() - ID3v1Record::Size, ID3v1Record::Size);
    const ID3v1Record last(bytes);
    m_boolID3v1 = bytes.size() == ID3v1Record::Size && last.hasMarker();
    m_recID3v1 = m_boolID3v1 ? last : ID3v1Record();
}

// Reads the tags when the file begins with any; returns where the audio data begin.
qint64 clsMP3Infos::readID3v2(FileRegions& file)
{
    const auto header = detail::parseID3v2Header(file.bytesAt(0, 10));
    if (!header)
        return 0;
    m_boolID3v2 = true;
    m_intTagVersion = header->major;
    m_lngTagSize = header->size;
    const qint64 bodyLength = std::min(header->size, MaxTagBytes);
    // A tag beyond the first read is read in one more, with the bytes that normally follow it
    // at once: a frame header, or the header of a tag after it; a damaged size that points past
    // MaxTagBytes leaves the audio data apart.
    file.readStartUpTo(header->size <= MaxTagBytes ? header->totalLength() + 10 : 10 + bodyLength);
    detail::readID3v2Frames(file.bytesAt(10, bodyLength), *header, m_colFrames, m_strGenreV2);
    const qint64 end = readFollowingTags(file, header->totalLength());
    if (end > header->totalLength())
        m_lngTagSize = end - 10;
    return end;
}

// A song that another tool tagged may begin with more than one tag, the tool's before the one
// it did not take for a tag; players read the first. They are read as one, the first holding
// a frame winning, so that a save puts one tag with all their frames in their place. A tag
// after the first lies before the ID3v1 record: audio bytes that begin as a tag's header but
// would reach into the record are audio. Returns where they end.
qint64 clsMP3Infos::readFollowingTags(FileRegions& file, qint64 end)
{
    const qint64 audioEnd = file.length() - (m_boolID3v1 ? ID3v1Record::Size : 0);
    for (int i = 1; i < detail::MostLeadingTags; ++i) {
        const auto header = detail::parseID3v2Header(file.bytesAt(end, 10));
        if (!header || header->totalLength() > audioEnd - end)
            break;
        file.readStartUpTo(end + header->totalLength() + 10);
        detail::readID3v2Frames(file.bytesAt(end + 10, header->size), *header, m_colFrames, m_strGenreV2);
        end += header->totalLength();
    }
    return end;
}

void clsMP3Infos::decodeFrameHeader(FileRegions& file, qint64 audioStart)
{
    // The search stops at the first valid header, so one found in the bytes read already is
    // the one the whole window gives; the rest of the window is read only when none is.
    const QByteArrayView held = file.heldAt(audioStart, SearchBytes);
    auto header = detail::findMpegHeader(held);
    if (!header && held.size() < std::min(SearchBytes, file.length() - audioStart))
        header = detail::findMpegHeader(file.bytesAt(audioStart, SearchBytes));
    if (!header) {
        m_header = {};
        m_Frames = 0;
        m_Seconds = 0;
        m_HeaderPosition = 0;
        return;
    }
    m_header = *header;
    m_HeaderPosition = audioStart + header->offset;
    m_Frames = header->frameSize > 0 ? roundHalfEven(double(m_FileSize) / header->frameSize) : 0;
    m_Seconds = roundHalfEven(double(m_Frames) * detail::samplesPerFrame(*header) / header->frequency);
}

QString clsMP3Infos::VersionText() const
{
    return m_header.frequency ? detail::versionText(m_header.version) : QString();
}

QString clsMP3Infos::LayerText() const
{
    return m_header.frequency ? detail::layerText(m_header.layer) : QString();
}

QString clsMP3Infos::ChannelModeText() const
{
    return m_header.frequency ? detail::channelModeText(m_header.channelMode) : QString();
}

QString clsMP3Infos::EmphasisText() const
{
    return m_header.frequency ? detail::emphasisText(m_header.emphasis) : QString();
}

QString clsMP3Infos::MP3_Length() const
{
    return m_Seconds > 0 ? QString::number(m_Seconds) : QString();
}

QString clsMP3Infos::genreName(int genreNumber)
{
    const QStringList& table = appState().arrGenres;
    const QStringList names = table.isEmpty() ? genreNames() : table;
    return genreNumber >= 0 && genreNumber < names.size() ? names[genreNumber] : QString();
}

std::optional<int> clsMP3Infos::genreNumberOf(const QString& genreText)
{
    const QString first = genreText.section(QChar(0), 0, 0).trimmed();
    if (first.isEmpty())
        return std::nullopt;
    if (std::all_of(first.cbegin(), first.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        bool ok = false;
        const int number = first.toInt(&ok);
        return ok ? std::optional<int>(number) : std::nullopt;
    }
    const QStringList& table = appState().arrGenres;
    const QStringList names = table.isEmpty() ? genreNames() : table;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(first, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return std::nullopt;
}

} // namespace kalvo
