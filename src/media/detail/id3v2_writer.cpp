#include "media/detail/id3v2_writer.h"

#include <algorithm>
#include <utility>

#include <QPair>
#include <QRegularExpression>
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

// A frame of an ID3v2.4 tag whose layout ID3v2.3 shares; nothing for one of the frames
// ID3v2.4 added.
std::optional<QByteArray> fromVersion4(const RawFrame& frame)
{
    if (isVersion4Only(frame.id) || frame.data.isEmpty())
        return std::nullopt;
    if (!startsWithEncoding(frame.id) || frame.data[0] == 0 || frame.data[0] == 1)
        return frame.data;
    return reencoded(frame);
}

RawFrame textFrame(const char* id, const QString& text)
{
    const char encoding = encodingFor(text);
    return {QString::fromLatin1(id), QByteArray(1, encoding) + encoded(encoding, text)};
}

// A timestamp of ID3v2.4 (ID3v2.4 structure section 4: "yyyy", "yyyy-MM", "yyyy-MM-dd",
// "yyyy-MM-ddTHH", "yyyy-MM-ddTHH:mm" or "yyyy-MM-ddTHH:mm:ss") in the frames of ID3v2.3
// (ID3v2.3 section 4.2.1: the year "yyyy", the date "DDMM", the time "HHMM"), each where the
// timestamp holds all of it; of the original release time the year alone, for which alone
// ID3v2.3 has a frame. Of several timestamps, the first counts.
std::vector<RawFrame> datedFrames(const RawFrame& frame)
{
    static const QRegularExpression timestamp(QStringLiteral(
        "^([0-9]{4})(?:-([0-9]{2})(?:-([0-9]{2})(?:T([0-9]{2})(?::([0-9]{2})(?::[0-9]{2})?)?)?)?)?$"));
    const auto match = timestamp.match(frameText(frame.id, frame.data).section(QChar(0), 0, 0));
    if (!match.hasMatch())
        return {};
    if (frame.id == u"TDOR")
        return {textFrame("TORY", match.captured(1))};
    std::vector<RawFrame> frames {textFrame("TYER", match.captured(1))};
    if (match.hasCaptured(3))
        frames.push_back(textFrame("TDAT", match.captured(3) + match.captured(2)));
    if (match.hasCaptured(5))
        frames.push_back(textFrame("TIME", match.captured(4) + match.captured(5)));
    return frames;
}

// The involved people and the musician credits of ID3v2.4 (ID3v2.4 frames section 4.2.2),
// lists of pairs both, in the one involved people list of ID3v2.3 (section 4.4), which holds
// a tag's pairs of either kind; nothing where neither holds a text.
std::optional<RawFrame> peopleList(const std::vector<RawFrame>& frames)
{
    QStringList strings;
    for (const RawFrame& frame : frames) {
        if ((frame.id != u"TIPL" && frame.id != u"TMCL") || frame.data.isEmpty())
            continue;
        QStringList list = decodeString(frame.data[0], QByteArrayView(frame.data).sliced(1)).split(QChar(0));
        // The last string may end in a terminator; a pair whose person is missing is made whole,
        // so that the pairs after it keep their places.
        if (list.back().isEmpty())
            list.removeLast();
        if (list.size() % 2 != 0)
            list.append(QString());
        strings += list;
    }
    if (strings.isEmpty())
        return std::nullopt;
    const QString text = strings.join(QChar(0));
    const char encoding = encodingFor(text);
    return RawFrame {QStringLiteral("IPLS"), QByteArray(1, encoding) + encoded(encoding, text)};
}

// The frames of an ID3v2.4 tag that ID3v2.3 can hold. An ID3v2.3 tag holds one year, date,
// time, original release year and involved people list: a tag's own frame of these stays
// alone.
std::vector<RawFrame> fromVersion4Tag(const std::vector<RawFrame>& tagFrames)
{
    QSet<QString> held;
    for (const RawFrame& frame : tagFrames)
        held.insert(frame.id);
    bool peopleListed = held.contains(QStringLiteral("IPLS"));
    std::vector<RawFrame> frames;
    for (const RawFrame& frame : tagFrames) {
        if (frame.id == u"TDRC" || frame.id == u"TDOR") {
            for (RawFrame& dated : datedFrames(frame)) {
                if (!held.contains(dated.id)) {
                    held.insert(dated.id);
                    frames.push_back(std::move(dated));
                }
            }
        } else if (frame.id == u"TIPL" || frame.id == u"TMCL") {
            if (!std::exchange(peopleListed, true)) {
                if (auto list = peopleList(tagFrames))
                    frames.push_back(std::move(*list));
            }
        } else if (auto data = fromVersion4(frame)) {
            frames.push_back({frame.id, std::move(*data)});
        }
    }
    return frames;
}

// A frame of an ID3v2.2 tag under its ID3v2.3 id. The picture's image format ("PNG", "JPG",
// ID3v2.2 section 4.15) becomes the MIME type that ID3v2.3 section 4.15 puts in its place;
// "-->", a link to the picture, stays as both versions write it.
std::optional<RawFrame> fromVersion2(const RawFrame& frame)
{
    const QString id = version3IdOf(frame.id);
    if (id.isEmpty())
        return std::nullopt;
    if (id != u"APIC")
        return RawFrame {id, frame.data};
    if (frame.data.size() < 5)
        return std::nullopt;
    QByteArray format = frame.data.sliced(1, 3);
    format = format.replace('\0', QByteArray()).trimmed().toLower();
    const QByteArray mime
        = format == "-->" ? format : "image/" + (format == "jpg" ? QByteArray("jpeg") : format);
    return RawFrame {id, frame.data.first(1) + mime + '\0' + frame.data.sliced(4)};
}

std::vector<RawFrame> version3Frames(const ReadTag& tag)
{
    std::vector<RawFrame> frames;
    if (tag.major == 3)
        frames = tag.frames;
    else if (tag.major == 4)
        frames = fromVersion4Tag(tag.frames);
    else if (tag.major == 2) {
        for (const RawFrame& frame : tag.frames) {
            if (auto converted = fromVersion2(frame))
                frames.push_back(std::move(*converted));
        }
    }
    return frames;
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
        for (RawFrame& frame : version3Frames(tag)) {
            const QPair<QString, QByteArray> identity {frame.id, frameIdentity(frame)};
            if (held.contains(identity))
                continue;
            inThisTag.insert(identity);
            merged.push_back(std::move(frame));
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
        appendFrame(frames, old[i].id, old[i].data);
    };
    for (const QString& id : writtenFrameIds()) {
        const qsizetype primary = primaryFrame(old, id);
        const auto value = contents.values.constFind(id);
        if (value != contents.values.cend()) {
            const bool untouched = primary >= 0 && frameText(id, old[primary].data) == *value;
            if (untouched) {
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
