#pragma once

#include <QByteArray>
#include <QString>

#include "media/clsMP3Infos.h"
#include "support/TestDir.h"

namespace kalvo::test {

// The bytes of a string literal, NULs within it too, without its terminator.
template<qsizetype N> QByteArray bytesOf(const char (&literal)[N])
{
    return QByteArray(literal, N - 1);
}

// An ID3v2 frame in the ID3v2.3 layout (plain 32-bit size).
inline QByteArray frameV23(
    const char* id, const QByteArray& content, const QByteArray& flags = QByteArray(2, '\0'))
{
    QByteArray f(id, 4);
    const auto n = static_cast<quint32>(content.size());
    f.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return f + flags + content;
}

// An ID3v2.4 frame (syncsafe size).
inline QByteArray frameV24(
    const char* id, const QByteArray& content, const QByteArray& flags = QByteArray(2, '\0'))
{
    QByteArray f(id, 4);
    const auto n = static_cast<quint32>(content.size());
    f.append(char((n >> 21) & 0x7F))
        .append(char((n >> 14) & 0x7F))
        .append(char((n >> 7) & 0x7F))
        .append(char(n & 0x7F));
    return f + flags + content;
}

// An ID3v2.2 frame: three-letter id, three-byte size, no flags.
inline QByteArray frameV22(const char* id, const QByteArray& content)
{
    const auto n = static_cast<quint32>(content.size());
    return QByteArray(id, 3).append(char(n >> 16)).append(char(n >> 8)).append(char(n)) + content;
}

inline QByteArray syncsafe(quint32 n)
{
    const char bytes[4]
        = {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
    return QByteArray(bytes, 4);
}

// A tag around the given body; the stated size is the body's unless given.
inline QByteArray tag(int major, const QByteArray& body, int flags = 0, qint64 statedSize = -1)
{
    QByteArray t("ID3");
    t.append(char(major)).append('\0').append(char(flags));
    t.append(syncsafe(static_cast<quint32>(statedSize < 0 ? body.size() : statedSize)));
    return t + body;
}

// The 128-byte record: texts padded with NUL, comment 30 bytes as given, genre byte.
inline QByteArray id3v1(
    const QByteArray& title, const QByteArray& comment30, int genre, const char* marker = "TAG")
{
    auto field = [](QByteArray text, int width) { return text.leftJustified(width, '\0', true); };
    return QByteArray(marker, 3) + field(title, 30) + field("Artist1", 30) + field("Album1", 30)
        + field("1999", 4) + field(comment30, 30) + char(genre);
}

// 1 KiB of audio-like bytes with an MPEG 1 Layer III 128 kbit/s joint-stereo header first.
inline QByteArray audio(qsizetype size = 1024)
{
    QByteArray a(size, '\x55');
    a.replace(0, 4, QByteArray("\xFF\xFB\x90\x40", 4));
    return a;
}

// Writes the bytes to a file of the folder and reads it.
inline bool readInto(
    clsMP3Infos& info, const TestDir& dir, const QByteArray& bytes, const QString& name = "t.mp3")
{
    info.setFilePath(dir.createFile(name, bytes));
    return info.getFileInfos();
}

} // namespace kalvo::test
