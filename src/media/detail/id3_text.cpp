#include "media/detail/id3_text.h"

#include <utility>

#include "core/text_helpers.h"

namespace kalvo::detail {

namespace {

bool isNulOrEncodingByte(QChar c)
{
    return c.unicode() == 0 || c.unicode() == 1;
}

bool startsWithByteOrderMark(const QString& t)
{
    return t.size() >= 2
        && ((t[0] == QChar(0xFF) && t[1] == QChar(0xFE)) || (t[0] == QChar(0xFE) && t[1] == QChar(0xFF)));
}

QString stripLeading(QString t)
{
    qsizetype first = 0;
    while (first < t.size() && isNulOrEncodingByte(t[first]))
        ++first;
    t.remove(0, first);
    return t;
}

QString stripTrailing(QString t)
{
    while (!t.isEmpty() && isNulOrEncodingByte(t.back()))
        t.chop(1);
    return t;
}

// Decoded text cleaned as cleanFrameText cleans a single-byte content with its encoding
// byte in front, so that every encoding of a text reads the same: blanks at the end
// trimmed (the encoding byte shields those at the start), NULs and bytes 0 and 1 removed
// at both ends.
QString tidyDecoded(QString t)
{
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);
    return stripTrailing(stripLeading(std::move(t)));
}

int terminatorWidth(quint8 encoding)
{
    return encoding == 1 || encoding == 2 ? 2 : 1;
}

// Index of the string terminator, -1 when there is none (UTF-16 terminators are aligned).
qsizetype findTerminator(quint8 encoding, QByteArrayView bytes)
{
    const int width = terminatorWidth(encoding);
    for (qsizetype i = 0; i + width <= bytes.size(); i += width) {
        if (bytes[i] == 0 && (width == 1 || bytes[i + 1] == 0))
            return i;
    }
    return -1;
}

QString decodeUtf16String(QByteArrayView bytes, bool bigEndian)
{
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<quint8>(bytes[0]);
        const auto b1 = static_cast<quint8>(bytes[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
            bigEndian = b0 == 0xFE;
            bytes = bytes.sliced(2);
        }
    }
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<quint8>(bytes[i]);
        const auto b = static_cast<quint8>(bytes[i + 1]);
        text.append(QChar(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a)));
    }
    return text;
}

// Each string of a list (ID3v2.4 allows several, separated by terminators) carries its
// own byte-order mark; the strings are joined by NUL as the single-byte forms read.
QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString text;
    while (true) {
        const qsizetype end = findTerminator(1, bytes);
        text += decodeUtf16String(end < 0 ? bytes : bytes.first(end), bigEndian);
        if (end < 0)
            return text;
        text += QChar(0);
        bytes = bytes.sliced(end + 2);
    }
}

QString decode(quint8 encoding, QByteArrayView bytes)
{
    switch (encoding) {
    case 1:
        return decodeUtf16(bytes, false);
    case 2:
        return decodeUtf16(bytes, true);
    case 3:
        return QString::fromUtf8(bytes);
    default:
        return QString::fromLatin1(bytes);
    }
}

// Content after a NUL-terminated description; without a terminator the whole rest is
// taken as the value, which is how this program's own tags were written.
QString valueAfterDescription(QByteArrayView content, qsizetype descriptionStart)
{
    const auto encoding = static_cast<quint8>(content[0]);
    QByteArrayView rest = content.sliced(std::min(descriptionStart, content.size()));
    const qsizetype end = findTerminator(encoding, rest);
    if (end >= 0)
        rest = rest.sliced(end + terminatorWidth(encoding));
    return tidyDecoded(decode(encoding, rest));
}

} // namespace

QString cleanFrameText(const QString& text)
{
    // A comment's language code is not removed here: only a comment has one, and its own
    // layout is read in frameText. Removing four characters from any text whose fourth is
    // NUL would empty a three-letter text that ends in NUL.
    QString t = stripLeading(trimBlanks(text));
    if (t.size() > 2 && startsWithByteOrderMark(t)) {
        t.remove(0, 2);
        t.remove(QChar(0));
    }
    return stripTrailing(std::move(t));
}

QString decodeEncodedString(quint8 encoding, QByteArrayView bytes)
{
    return decode(encoding, bytes);
}

QString frameText(const QString& id, QByteArrayView content)
{
    if (content.isEmpty())
        return {};
    const auto encoding = static_cast<quint8>(content[0]);
    const bool known = encoding <= 3;
    if (id == u"COMM" && known)
        return valueAfterDescription(content, 4);
    if ((id == u"WXXX" || id == u"TXXX") && known)
        return valueAfterDescription(content, 1);
    if (id.startsWith(u'T') && known)
        return tidyDecoded(decode(encoding, content.sliced(1)));
    if (id.startsWith(u'T') || id.startsWith(u'W'))
        return cleanFrameText(QString::fromLatin1(content));
    return {};
}

} // namespace kalvo::detail
