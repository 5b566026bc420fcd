#include "media/detail/id3v2_writer.h"

#include <algorithm>

#include <QPair>
#include <QSet>
#include <QStringList>

#include "media/detail/id3_text.h"

namespace kalvo::detail {

namespace {

constexpr qint64 MinimumTagSize = 4096;
constexpr qint64 LargestTagSize = (qint64(1) << 28) - 1;

// Frames that ID3v2.4 added (ID3v2.4 frames section 4): ID3v2.3 readers do not know them.
bool isVersion4Only(const QString& id)
{
    static const QSet<QString> ids {"ASPI", "EQU2", "RVA2", "SEEK", "SIGN", "TDEN", "TDOR", "TDRC", "TDRL",
        "TDTG", "TIPL", "TMCL", "TMOO", "TPRO", "TSOA", "TSOP", "TSOT", "TSST"};
    return ids.contains(id);
}

// ISO-8859-1 where every character has its own byte and is no control of that range,
// else UTF-16 with a byte-order mark (ID3v2.3 section 3.3): the two encodings ID3v2.3 has.
bool fitsLatin1(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u <= 0xFF && (u < 0x80 || u >= 0xA0);
    });
}

char encodingFor(const QString& text)
{
    return fitsLatin1(text) ? '\0' : '\1';
}

// Several values are NUL-separated in either encoding; in UTF-16 each value begins with its
// own byte-order mark (ID3v2.3 section 3.3), so that every one of them is read alike.
QByteArray encoded(char encoding, const QString& text)
{
    if (encoding == '\0')
        return text.toLatin1();
    QByteArray bytes("\xFF\xFE", 2);
    bool afterSeparator = false;
    for (QChar c : text) {
        if (afterSeparator)
            bytes.append("\xFF\xFE", 2);
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        afterSeparator = c.isNull();
    }
    return bytes;
}

QByteArray terminator(char encoding)
{
    return encoding == '\0' ? QByteArray(1, '\0') : QByteArray(2, '\0');
}

// Splits an encoded string off the front of `bytes` at its terminator; a missing one ends
// the string at the end of the bytes.
QByteArrayView takeString(char encoding, QByteArrayView& bytes)
{
    const int width = encoding == 1 || encoding == 2 ? 2 : 1;
    for (qsizetype i = 0; i + width <= bytes.size(); i += width) {
        if (bytes[i] == 0 && (width == 1 || bytes[i + 1] == 0)) {
            const QByteArrayView string = bytes.first(i);
            bytes = bytes.sliced(i + width);
            return string;
        }
    }
    const QByteArrayView string = bytes;
    bytes = {};
    return string;
}

QString decodeString(char encoding, QByteArrayView bytes)
{
    return decodeEncodedString(static_cast<quint8>(encoding), bytes);
}

// A frame whose ID3v2.4 texts are in UTF-8 or UTF-16BE, encodings that ID3v2.3 lacks,
// written anew with the same texts.
std::optional<QByteArray> reencoded(const RawFrame& frame)
{
    const char encoding = frame.data[0];
    QByteArrayView rest = QByteArrayView(frame.data).sliced(1);
    const QString& id = frame.id;
    if (id == u"COMM" || id == u"USLT") {
        if (rest.size() < 3)
            return std::nullopt;
        const QByteArray language = rest.first(3).toByteArray();
        rest = rest.sliced(3);
        const QString description = decodeString(encoding, takeString(encoding, rest));
        const QString text = decodeString(encoding, rest);
        const char out = fitsLatin1(description + text) ? '\0' : '\1';
        return QByteArray(1, out) + language + encoded(out, description) + terminator(out)
            + encoded(out, text);
    }
    if (id == u"APIC") {
        // ID3v2.3 section 4.15: encoding, MIME type, picture type, description, data.
        const QByteArrayView mime = takeString(0, rest);
        if (rest.isEmpty())
            return std::nullopt;
        const char type = rest[0];
        rest = rest.sliced(1);
        const QString description = decodeString(encoding, takeString(encoding, rest));
        const char out = encodingFor(description);
        return QByteArray(1, out) + mime.toByteArray() + '\0' + type + encoded(out, description)
            + terminator(out) + rest.toByteArray();
    }
    if (id == u"TXXX" || id == u"WXXX") {
        const QString description = decodeString(encoding, takeString(encoding, rest));
        const QString value = id == u"WXXX" ? QString::fromLatin1(rest) : decodeString(encoding, rest);
        const char out = encodingFor(id == u"WXXX" ? description : description + value);
        const QByteArray valueBytes = id == u"WXXX" ? rest.toByteArray() : encoded(out, value);
        return QByteArray(1, out) + encoded(out, description) + terminator(out) + valueBytes;
    }
    if (id.startsWith(u'T')) {
        // Several values stay NUL-separated. ID3v2.3 section 4.2.1 names "/" for some frames,
        // but readers (mutagen among them) take "/" for part of one value, as in "AC/DC", and
        // no genre frame uses it: the values would be merged into one.
        const QString text = frameText(id, frame.data);
        const char out = encodingFor(text);
        return QByteArray(1, out) + encoded(out, text);
    }
    return std::nullopt;
}

bool startsWithEncoding(const QString& id)
{
    static const QSet<QString> ids {
        "COMM", "USLT", "APIC", "GEOB", "SYLT", "USER", "OWNE", "COMR", "IPLS", "WXXX"};
    return (id.startsWith(u'T') && id != u"TXXX") || id == u"TXXX" || ids.contains(id);
}

// The old frame that the reader took the text of an id from: the first with content (for
// a comment, the first with a text), else the first of that id.
qsizetype primaryFrame(const std::vector<RawFrame>& frames, const QString& id)
{
    qsizetype first = -1;
    for (qsizetype i = 0; i < qsizetype(frames.size()); ++i) {
        if (frames[i].id != id)
            continue;
        if (first < 0)
            first = i;
        const bool holds
            = id == u"COMM" ? !frameText(id, frames[i].data).isEmpty() : !frames[i].data.isEmpty();
        if (holds)
            return i;
    }
    return first;
}

void appendFrame(QByteArray& tag, const QString& id, const QByteArray& data)
{
    tag.append(id.toLatin1());
    const auto n = static_cast<quint32>(data.size());
    tag.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    tag.append(2, '\0');
    tag.append(data);
}

QByteArray syncsafe(qint64 n)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i, n >>= 7)
        bytes[i] = char(n & 0x7F);
    return bytes;
}

// What tells a frame from the others of its id in one tag, in ID3v2.3's layout: the texts
// that ID3v2.3 section 4 says no two frames of a tag may share, or all its contents for an id
// a tag may hold several of without such a text; nothing for an id a tag holds once.
QByteArray frameIdentity(const RawFrame& frame)
{
    static const QSet<QString> several {
        "WCOM", "WOAR", "SYLT", "AENC", "LINK", "ENCR", "GRID", "USER", "COMR", "PRIV", "EQUA"};
    const QString& id = frame.id;
    QByteArrayView rest = frame.data;
    const char encoding = rest.isEmpty() ? '\0' : rest[0];
    const auto described = [&](QByteArrayView prefix) {
        const QString description = decodeString(encoding, takeString(encoding, rest));
        return prefix.toByteArray() + '\0' + description.toUtf8();
    };
    if (id == u"TXXX" || id == u"WXXX") {
        rest = rest.sliced(std::min<qsizetype>(1, rest.size()));
        return described({});
    }
    if (id == u"COMM" || id == u"USLT") {
        if (rest.size() < 4)
            return rest.toByteArray();
        const QByteArrayView language = rest.sliced(1, 3);
        rest = rest.sliced(4);
        return described(language);
    }
    if (id == u"APIC" || id == u"GEOB") {
        rest = rest.sliced(std::min<qsizetype>(1, rest.size()));
        (void)takeString(0, rest);
        if (id == u"APIC")
            rest = rest.sliced(std::min<qsizetype>(1, rest.size()));
        else
            (void)takeString(encoding, rest);
        return described({});
    }
    if (id == u"UFID" || id == u"POPM")
        return takeString(0, rest).toByteArray();
    return several.contains(id) ? frame.data : QByteArray();
}

} // namespace

std::vector<RawFrame> mergedFrames(const std::vector<ReadTag>& tags)
{
    std::vector<RawFrame> merged;
    QSet<QPair<QString, QByteArray>> held;
    for (const ReadTag& tag : tags) {
        QSet<QPair<QString, QByteArray>> inThisTag;
        for (const RawFrame& frame : tag.frames) {
            const auto data = asVersion3(frame, tag.major);
            if (!data)
                continue;
            RawFrame converted {frame.id, *data};
            const QPair<QString, QByteArray> identity {frame.id, frameIdentity(converted)};
            if (held.contains(identity))
                continue;
            inThisTag.insert(identity);
            merged.push_back(std::move(converted));
        }
        held.unite(inThisTag);
    }
    return merged;
}

const QStringList& writtenFrameIds()
{
    static const QStringList ids {"COMM", "TALB", "TBPM", "TCOM", "TCON", "TCOP", "TENC", "TEXT", "TIT2",
        "TKEY", "TLAN", "TMOO", "TOAL", "TOFN", "TOLY", "TOPE", "TORY", "TOWN", "TPE1", "TPE2", "TPE3",
        "TPE4", "TPOS", "TPUB", "TRCK", "TRSN", "TRSO", "TSRC", "TYER", "USLT", "WCOM", "WCOP", "WOAF",
        "WOAR", "WOAS", "WORS", "WPAY", "WPUB", "WXXX"};
    return ids;
}

std::optional<QByteArray> asVersion3(const RawFrame& frame, int major)
{
    if (major == 3)
        return frame.data;
    if (major != 4 || isVersion4Only(frame.id) || frame.data.isEmpty())
        return std::nullopt;
    if (!startsWithEncoding(frame.id) || frame.data[0] == 0 || frame.data[0] == 1)
        return frame.data;
    return reencoded(frame);
}

std::optional<QByteArray> newFrameData(const QString& id, const QString& text)
{
    if (id == u"WXXX") {
        if (text.isEmpty())
            return std::nullopt;
        return QByteArray(2, '\0') + text.toUtf8();
    }
    if (id.startsWith(u'W')) {
        if (text.isEmpty())
            return std::nullopt;
        return text.toUtf8();
    }
    const char encoding = encodingFor(text);
    if (id == u"COMM")
        return QByteArray(1, encoding) + "eng" + encoded(encoding, {}) + terminator(encoding)
            + encoded(encoding, text);
    return QByteArray(1, encoding) + encoded(encoding, text);
}

std::optional<QByteArray> buildID3v2Tag(const TagContents& contents)
{
    const std::vector<RawFrame>& old = contents.oldFrames;
    std::vector<bool> taken(old.size(), false);
    QByteArray frames;
    auto carryOver = [&](qsizetype i) {
        taken[i] = true;
        if (const auto data = asVersion3(old[i], contents.oldMajor))
            appendFrame(frames, old[i].id, *data);
    };
    for (const QString& id : writtenFrameIds()) {
        const qsizetype primary = primaryFrame(old, id);
        const auto value = contents.values.constFind(id);
        if (value != contents.values.cend()) {
            const bool untouched = primary >= 0 && frameText(id, old[primary].data) == *value;
            if (untouched && asVersion3(old[primary], contents.oldMajor)) {
                carryOver(primary);
            } else {
                if (primary >= 0)
                    taken[primary] = true;
                if (const auto data = newFrameData(id, *value))
                    appendFrame(frames, id, *data);
            }
        }
        for (qsizetype i = 0; i < qsizetype(old.size()); ++i) {
            if (!taken[i] && old[i].id == id)
                carryOver(i);
        }
    }
    for (qsizetype i = 0; i < qsizetype(old.size()); ++i) {
        if (!taken[i])
            carryOver(i);
    }

    qint64 size = frames.size();
    if (size < contents.oldSize)
        size = contents.oldSize;
    else if (size < MinimumTagSize)
        size = MinimumTagSize;
    if (size > LargestTagSize)
        return std::nullopt;
    frames.append(size - frames.size(), '\0');
    return QByteArray("ID3\x03\x00\x00", 6) + syncsafe(size) + frames;
}

} // namespace kalvo::detail
