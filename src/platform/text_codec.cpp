#include "platform/text_codec.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringDecoder>

#include "platform/FileDescriptor.h"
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

// A file that cannot be read, with the system's reason; ErrorCode::PathAccess whatever the
// reason, since callers tell such a file by it from one that is no text file.
Error unreadable(int errnum, const QString& path)
{
    if (errnum == ENOENT)
        return Error {ErrorCode::PathAccess, path,
            platformMessage(QStringLiteral("NoSuchFile"), QStringLiteral("No such file"))};
    Error error = errorFromErrno(errnum, path);
    error.code = ErrorCode::PathAccess;
    return error;
}

Error notATextFile(const QString& path)
{
    return Error {ErrorCode::Other, path,
        platformMessage(QStringLiteral("NotATextFile"), QStringLiteral("The file is not a text file"))};
}

// Ends the line read so far, which loses its CR, and empties it for the next.
void appendLine(QStringList& lines, QByteArray& line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    lines.append(decodeText(line));
    line.clear();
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
    const FileDescriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return unreadable(errno, path);
    struct stat info { };
    if (::fstat(file.get(), &info) != 0)
        return unreadable(errno, path);
    if (!S_ISREG(info.st_mode))
        return notRegularFileError(path);
    QStringList lines;
    // The part of the line read so far; never more than the bound.
    QByteArray line;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk.data(), static_cast<size_t>(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        // A file the system makes up as it is read (under /proc) may fail only now.
        if (n < 0)
            return unreadable(errno, path);
        if (n == 0)
            break;
        QByteArrayView rest(chunk.constData(), n);
        if (rest.contains('\0'))
            return notATextFile(path);
        while (!rest.isEmpty()) {
            const qsizetype end = rest.indexOf('\n');
            const QByteArrayView part = end < 0 ? rest : rest.first(end);
            if (line.size() + part.size() > maxLineBytes)
                return notATextFile(path);
            line += part;
            if (end < 0)
                break;
            appendLine(lines, line);
            rest = rest.sliced(end + 1);
        }
    }
    if (!line.isEmpty())
        appendLine(lines, line);
    return lines;
}

Result<void> writeTextLines(const QString& path, const QStringList& lines)
{
    return replaceFileContents(path, encodeLines(lines));
}

} // namespace kalvo
