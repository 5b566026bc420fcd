// Reads any bytes as an MP3 file, writes new tags and reads the result: the audio data
// must come through byte for byte, and the values written must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QFile>
#include <QTemporaryDir>

#include "media/clsMP3Infos.h"
#include "media/detail/id3v2_reader.h"

namespace {

// The bytes between the ID3v2 tags at the start and the ID3v1 record. A song another tool
// tagged may begin with several tags, which a save makes one; a tag after the first lies
// before the record.
QByteArray audioOf(const QByteArray& file, bool hasRecord)
{
    const qint64 end = file.size() - (hasRecord ? 128 : 0);
    qint64 start = 0;
    for (int i = 0; i < kalvo::detail::MostLeadingTags; ++i) {
        const auto header = kalvo::detail::parseID3v2Header(file.mid(start, 10));
        if (!header || (i > 0 && header->totalLength() > end - start))
            break;
        start += header->totalLength();
    }
    return start <= end ? file.sliced(start, end - start) : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("input.mp3");
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(input);
    file.close();

    kalvo::clsMP3Infos info;
    info.setFilePath(path);
    info.getFileInfos();
    const QByteArray audio = audioOf(input, info.boolID3v1());
    info.setID3_SongTitle(QStringLiteral("Title \u263A"));
    info.setID3_Comment(QStringLiteral("Note"));
    if (!info.updateFileInfos(true, true))
        return 0;

    QFile written(path);
    if (!written.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray result = written.readAll();
    if (audioOf(result, true) != audio)
        std::abort();
    kalvo::clsMP3Infos again;
    again.setFilePath(path);
    again.getFileInfos();
    if (again.ID3_SongTitle_v2() != QStringLiteral("Title \u263A") || again.ID3_Comment_v2() != u"Note")
        std::abort();
    // A second write from the state the first one left must keep the audio as well.
    if (!info.updateFileInfos(false, true))
        std::abort();
    QFile second(path);
    if (!second.open(QIODevice::ReadOnly) || audioOf(second.readAll(), false) != audio)
        std::abort();
    return 0;
}
