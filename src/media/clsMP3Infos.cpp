#include "media/clsMP3Infos.h"

#include <algorithm>
#include <cmath>

#include <QFile>

#include "app/AppState.h"
#include "app/startup_tables.h"
#include "platform/file_system.h"

namespace kalvo {

namespace {

// The frame header is searched in this many bytes from the start of the audio data.
constexpr qint64 SearchBytes = 8192;
// The largest body a syncsafe size can state; a larger stated size is damage.
constexpr qint64 MaxTagBytes = qint64(1) << 28;

// Up to `count` bytes at `position`, never more than the file holds.
QByteArray readAt(QFile& file, qint64 position, qint64 count, qint64 length)
{
    if (position < 0 || position >= length || count <= 0 || !file.seek(position))
        return {};
    return file.read(std::min(count, length - position));
}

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
    m_colFrames.clear();
    m_audioStart = 0;
    m_audioEnd = 0;
    m_readSnapshot = {};
}

bool clsMP3Infos::getFileInfos()
{
    m_boolID3v1 = false;
    m_boolID3v2 = false;
    // Only regular files: opening a FIFO or a device could block or never end.
    if (!fileExists(m_FilePath))
        return false;
    QFile file(m_FilePath);
    m_readSnapshot = {};
    if (!file.open(QIODevice::ReadOnly))
        return true;
    m_readSnapshot = takeFileSnapshot(m_FilePath);
    const qint64 length = file.size();
    readID3v1(file, length);
    const qint64 audioStart = readID3v2(file);
    m_audioStart = audioStart;
    m_audioEnd = length - (m_boolID3v1 ? ID3v1Record::Size : 0);
    m_FileSize = std::max<qint64>(0, length - audioStart);
    decodeFrameHeader(readAt(file, audioStart, SearchBytes, length), audioStart);
    return true;
}

void clsMP3Infos::readID3v1(QFile& file, qint64 length)
{
    // A file without a record gets an empty one, so that a record written later does not
    // take the file's last audio bytes as its texts.
    const ID3v1Record last(readAt(file, length - ID3v1Record::Size, ID3v1Record::Size, length));
    m_boolID3v1 = length >= ID3v1Record::Size && last.hasMarker();
    m_recID3v1 = m_boolID3v1 ? last : ID3v1Record();
}

// Reads the tag when the file begins with one; returns where the audio data begins.
qint64 clsMP3Infos::readID3v2(QFile& file)
{
    const qint64 length = file.size();
    const auto header = detail::parseID3v2Header(readAt(file, 0, 10, length));
    if (!header)
        return 0;
    m_boolID3v2 = true;
    m_intTagVersion = header->major;
    m_lngTagSize = header->size;
    const QByteArray body = readAt(file, 10, std::min(header->size, MaxTagBytes), length);
    detail::readID3v2Frames(body, *header, m_colFrames, m_strGenreV2);
    return header->totalLength();
}

void clsMP3Infos::decodeFrameHeader(QByteArrayView buffer, qint64 bufferStart)
{
    const auto header = detail::findMpegHeader(buffer);
    if (!header) {
        m_header = {};
        m_Frames = 0;
        m_Seconds = 0;
        m_HeaderPosition = 0;
        return;
    }
    m_header = *header;
    m_HeaderPosition = bufferStart + header->offset;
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
