// Feeds arbitrary bytes as a JPEG file through the EXIF reader and every property, and
// checks that the date read from the first bytes read ahead is the file's own.
#include <algorithm>

#include <QByteArrayView>
#include <QCoreApplication>
#include <QFile>

#include "media/clsMdlEXIF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path
        = QStringLiteral("/tmp/kalvo-fuzz-exif-%1.jpg").arg(QCoreApplication::applicationPid());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    kalvo::releaseObjEXIF();
    kalvo::clsMdlEXIF& exif = kalvo::objEXIF();
    exif.Load(path);
    for (const QString& name : kalvo::clsMdlEXIF::textPropertyNames())
        (void)exif.textProperty(name);
    (void)exif.Tag(0), (void)exif.Tag(34665), (void)exif.MakerNoteTag(271);
    kalvo::releaseObjEXIF();
    // A date read from the first bytes read ahead must be the one read from the file.
    const QString date = kalvo::readExifDate(path);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const qsizetype head : {qsizetype(0), qsizetype(64), qsizetype(4096)}) {
        if (kalvo::readExifDate(path, bytes.first(std::min(head, bytes.size())), size) != date)
            __builtin_trap();
    }
    return 0;
}
