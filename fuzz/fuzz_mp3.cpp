// Reads any bytes as an MP3 file: header search, ID3v1 record, ID3v2 tag and every value.
#include <cstddef>
#include <cstdint>

#include <QFile>
#include <QTemporaryDir>

#include "media/clsMP3Infos.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("input.mp3");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    kalvo::clsMP3Infos info;
    info.setFilePath(path);
    info.getFileInfos();
    for (const QString& name : kalvo::clsMP3Infos::propertyNames())
        info.propertyText(name);
    for (int element = 0; element <= 22; ++element)
        info.ID3_Elements(kalvo::ID3Element(element));
    return 0;
}
