#include "platform/text_codec.h"

#include <algorithm>
#include <array>

#include <QFile>
#include <QStringDecoder>

#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo {

namespace {

// Windows-1252 0x80..0x9F; the five undefined bytes map to the C1 control of equal value.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

// Opens the file for reading; a missing file is told in our words rather than Qt's.
Result<void> openForReading(QFile& file)
{
    const QString path = file.fileName();
    if (!fileExists(path))
        return Error {ErrorCode::PathAccess, path,
            platformMessage(QStringLiteral("NoSuchFile"), QStringLiteral("No such file"))};
    if (!file.open(QIODevice::ReadOnly))
        return Error {ErrorCode::PathAccess, path, file.errorString()};
    return {};
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out[i] = (byte >= 0x80 && byte <= 0x9F) ? QChar(HighControls[byte - 0x80]) : QChar(byte);
    }
    return text;
}

QByteArray encodeWindows1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char byte = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = static_cast<char>(c);
        } else {
            for (std::size_t k = 0; k < HighControls.size(); ++k) {
                if (HighControls[k] == c) {
                    byte = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        bytes[i] = byte;
    }
    return bytes;
}

QString decodeText(QByteArrayView bytes)
{
    // Most text is ASCII, which both encodings read alike; a decoder costs more than the text.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; }))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return decodeWindows1252(bytes);
    return text;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = size;
        qsizetype lineEnd = end;
        if (lineEnd > start && text[lineEnd - 1] == u'\r')
            --lineEnd;
        lines.append(text.mid(start, lineEnd - start));
        start = end + 1;
    }
    return lines;
}

QStringList decodeLines(QByteArrayView bytes)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = size;
        qsizetype lineEnd = end;
        if (lineEnd > start && bytes[lineEnd - 1] == '\r')
            --lineEnd;
        lines.append(decodeText(bytes.sliced(start, lineEnd - start)));
        start = end + 1;
    }
    return lines;
}

QByteArray encodeLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

Result<QStringList> readTextLines(const QString& path)
{
    QFile file(path);
    if (const Result<void> opened = openForReading(file); !opened)
        return opened.error();
    return splitLines(decodeText(file.readAll()));
}

Result<QStringList> readBoundedTextLines(const QString& path, qint64 maxLineBytes)
{
    QFile file(path);
    if (const Result<void> opened = openForReading(file); !opened)
        return opened.error();
    QStringList lines;
    // One byte more than the bound holds a line of the bound and its line feed.
    QByteArray line(maxLineBytes + 2, Qt::Uninitialized);
    while (!file.atEnd()) {
        const qint64 length = file.readLine(line.data(), line.size());
        if (length < 0)
            return Error {ErrorCode::PathAccess, path, file.errorString()};
        QByteArrayView text(line.constData(), length);
        const bool ended = text.endsWith('\n');
        if ((!ended && !file.atEnd()) || text.contains('\0'))
            return Error {ErrorCode::Other, path,
                platformMessage(
                    QStringLiteral("NotATextFile"), QStringLiteral("The file is not a text file"))};
        if (ended)
            text.chop(1);
        if (text.endsWith('\r'))
            text.chop(1);
        lines.append(decodeText(text));
    }
    return lines;
}

Result<void> writeTextLines(const QString& path, const QStringList& lines)
{
    return replaceFileContents(path, encodeLines(lines));
}

} // namespace kalvo
