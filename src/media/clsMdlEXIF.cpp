#include "media/clsMdlEXIF.h"

#include <memory>

#include <QByteArrayView>

#include "media/detail/ByteReader.h"
#include "media/detail/FileHead.h"
#include "media/detail/PagedFile.h"
#include "media/detail/date_text.h"
#include "media/detail/exif_walk.h"
#include "platform/idle_threads.h"

namespace kalvo {

namespace {

constexpr std::int32_t DateTakenTag = 36867;
constexpr qsizetype MaxDateReaderHelpers = 3;

std::unique_ptr<clsMdlEXIF>& sharedInstance()
{
    static std::unique_ptr<clsMdlEXIF> instance;
    return instance;
}

// The quotient of the two parts of a rational text, rounded half to even; nullopt when a
// part is no whole number of 32 bits, the denominator is 0 or the quotient overflows.
std::optional<std::int64_t> roundedQuotient(const QString& text)
{
    const qsizetype slash = text.indexOf(u'/');
    bool okNum = false;
    bool okDen = false;
    const std::int32_t num = text.left(slash).trimmed().toInt(&okNum);
    const std::int32_t den = text.mid(slash + 1).trimmed().toInt(&okDen);
    if (!okNum || !okDen || den == 0)
        return std::nullopt;
    // Exact integer rounding: a division in floating point could land on a false half.
    std::int64_t q = std::int64_t(num) / den;
    const std::int64_t twiceRest = 2 * std::abs(std::int64_t(num) % den);
    const std::int64_t absDen = std::abs(std::int64_t(den));
    const int sign = (std::int64_t(num) < 0) != (den < 0) ? -1 : 1;
    if (twiceRest > absDen || (twiceRest == absDen && q % 2 != 0))
        q += sign;
    if (q < INT32_MIN || q > INT32_MAX)
        return std::nullopt;
    return q;
}

// The start of the TIFF header inside the first APP1 segment, when that segment is the
// Exif one.
std::optional<std::uint64_t> exifTiffStart(const ByteReader& reader)
{
    if (reader.u8(0) != 0xFF || reader.u8(1) != 0xD8)
        return std::nullopt;
    // JPEG (ITU T.81) annex B.1.1: the segments follow each other, each a marker and a
    // two-byte length that counts itself. Only the first APP1 segment counts, even when it
    // is not the Exif one; the walk stops at the start of the image data, so a picture
    // without Exif is not read to its end.
    std::uint64_t pos = 2;
    while (true) {
        if (reader.u8(pos) != 0xFF)
            return std::nullopt;
        while (reader.u8(pos + 1) == 0xFF)
            ++pos;
        const auto marker = reader.u8(pos + 1);
        if (!marker || *marker == 0xDA || *marker == 0xD9)
            return std::nullopt;
        // Markers without a length: TEM and the restart markers.
        if (*marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (*marker == 0xE1) {
            if (!reader.bytesAre(pos + 4, "Exif"))
                return std::nullopt;
            return pos + 10;
        }
        const auto length = reader.u16(pos + 2);
        if (!length || *length < 2)
            return std::nullopt;
        pos += 2 + *length;
    }
}

// Reads the byte order of the TIFF header into the reader; the position of IFD0.
std::optional<std::uint64_t> firstIfd(ByteReader& reader, std::uint64_t tiffStart)
{
    // TIFF 6.0 section 2: "II" is little-endian; anything else is taken as big-endian.
    const auto order = reader.u8(tiffStart);
    if (!order)
        return std::nullopt;
    reader.setByteOrder(*order == 0x49 ? ByteOrder::LittleEndian : ByteOrder::BigEndian);
    const auto ifd0 = reader.u32(tiffStart + 4);
    if (!ifd0)
        return std::nullopt;
    return tiffStart + *ifd0;
}

// Exif 2.3 section 4.6.5: "YYYY:MM:DD HH:MM:SS"; the date's two colons become "-". Empty
// when the value is no date.
QString dateTakenText(const ExifValue& value)
{
    QString text = exifValueText(value);
    qsizetype at = 0;
    for (int replaced = 0; replaced < 2 && (at = text.indexOf(u':', at)) >= 0; ++replaced)
        text[at] = u'-';
    return readsAsDate(text) ? text : QString();
}

// The date taken of the file behind the source, as readExifDate gives it.
QString dateTakenOf(ByteSource& file)
{
    ByteReader reader(file);
    const auto tiffStart = exifTiffStart(reader);
    const auto ifd0 = tiffStart ? firstIfd(reader, *tiffStart) : std::nullopt;
    if (!ifd0)
        return {};
    std::optional<std::vector<EXIFTagEntry>> tags;
    std::uint32_t exifIfd = 0;
    readIFDs(reader, *tiffStart, *ifd0, ExifWalk {tags, exifIfd, DateTakenTag});
    // Every entry kept is one of the date taken; the first counts.
    return tags && !tags->empty() ? dateTakenText(tags->front().value) : QString();
}

} // namespace

clsMdlEXIF& objEXIF()
{
    auto& instance = sharedInstance();
    if (!instance)
        instance = std::make_unique<clsMdlEXIF>();
    return *instance;
}

void releaseObjEXIF()
{
    sharedInstance().reset();
}

bool clsMdlEXIF::Load(const QString& picFile)
{
    if (m_picFile.isEmpty())
        m_picFile = picFile;
    m_tried = true;
    if (m_picFile.isEmpty())
        return false;
    // The open refuses what is no regular file without blocking, and creates nothing.
    PagedFile file;
    if (!file.open(m_picFile))
        return false;
    ByteReader reader(file);
    const auto tiffStart = exifTiffStart(reader);
    if (!tiffStart) {
        m_loaded = false;
        return false;
    }
    const auto ifd0 = firstIfd(reader, *tiffStart);
    if (!ifd0)
        return false;
    m_loaded = true;
    readIFDs(reader, *tiffStart, *ifd0, ExifWalk {m_tags, m_exifIFD});
    return true;
}

ExifValue clsMdlEXIF::MakerNoteTag(std::int32_t makerTag)
{
    if (m_tags) {
        for (const EXIFTagEntry& entry : *m_tags) {
            if (entry.makerNote && entry.tagNumber == makerTag)
                return entry.value;
        }
    }
    return {};
}

ExifValue clsMdlEXIF::Tag(std::int32_t exifTag)
{
    if (!m_loaded) {
        // A file whose Exif could not be read is not read again for every property.
        if (m_picFile.isEmpty() || m_tried)
            return {};
        // What the load found, if anything, is in the tags that answer below.
        (void)Load(m_picFile);
    }
    if (!m_tags)
        return {};
    if (exifTag == 0)
        return static_cast<std::int64_t>(m_tags->size());
    for (const EXIFTagEntry& entry : *m_tags) {
        if (entry.tagNumber != exifTag)
            continue;
        if (exifTag != DateTakenTag)
            return entry.value;
        if (QString text = dateTakenText(entry.value); !text.isEmpty())
            return text;
        return {};
    }
    return {};
}

QString clsMdlEXIF::wholeResolution(std::int32_t tag)
{
    const QString text = exifValueText(Tag(tag));
    if (!text.contains(u'/'))
        return text;
    const auto rounded = roundedQuotient(text);
    return rounded ? QString::number(*rounded) : text;
}

QString clsMdlEXIF::EXIF_ImageW()
{
    return exifValueText(Tag(40962));
}
QString clsMdlEXIF::EXIF_ImageH()
{
    return exifValueText(Tag(40963));
}
QString clsMdlEXIF::EXIF_ImageWH()
{
    return EXIF_ImageW() + QStringLiteral(" x ") + EXIF_ImageH();
}
QString clsMdlEXIF::EXIF_XResolution()
{
    return wholeResolution(282);
}
QString clsMdlEXIF::EXIF_YResolution()
{
    return wholeResolution(283);
}
QString clsMdlEXIF::EXIF_XYResolution()
{
    return EXIF_XResolution() + QStringLiteral(" x ") + EXIF_YResolution();
}
QString clsMdlEXIF::EXIF_Make()
{
    return exifValueText(Tag(271));
}
QString clsMdlEXIF::EXIF_Model()
{
    return exifValueText(Tag(272));
}
QString clsMdlEXIF::EXIF_ImageNumber()
{
    return exifValueText(Tag(37393));
}
QString clsMdlEXIF::EXIF_ImageDescription()
{
    return exifValueText(Tag(270));
}
QString clsMdlEXIF::EXIF_Date()
{
    return exifValueText(Tag(DateTakenTag));
}

QString readExifDate(const QString& path)
{
    FileHead file;
    if (!file.open(path))
        return {};
    return dateTakenOf(file);
}

QString readExifDate(const QString& path, QByteArrayView head, std::uint64_t fileSize)
{
    HeadedFile file(path, head, fileSize);
    return dateTakenOf(file);
}

std::vector<QString> readExifDates(const QStringList& paths)
{
    std::vector<QString> dates(static_cast<std::size_t>(paths.size()));
    // Threads beyond a few gain nothing on one disk; a thread is worth its start only for
    // some files.
    constexpr qsizetype FilesPerHelper = 16;
    forEachOnIdleThreads(paths.size(), MaxDateReaderHelpers, FilesPerHelper,
        [&](qsizetype i) { dates[static_cast<std::size_t>(i)] = readExifDate(paths[i]); });
    return dates;
}

const QStringList& clsMdlEXIF::textPropertyNames()
{
    static const QStringList names {"EXIF_ImageW", "EXIF_ImageH", "EXIF_ImageWH", "EXIF_XResolution",
        "EXIF_YResolution", "EXIF_XYResolution", "EXIF_Make", "EXIF_Model", "EXIF_ImageNumber",
        "EXIF_ImageDescription", "EXIF_Date"};
    return names;
}

std::optional<QString> clsMdlEXIF::textProperty(QStringView name)
{
    using Getter = QString (clsMdlEXIF::*)();
    static const Getter getters[] = {&clsMdlEXIF::EXIF_ImageW, &clsMdlEXIF::EXIF_ImageH,
        &clsMdlEXIF::EXIF_ImageWH, &clsMdlEXIF::EXIF_XResolution, &clsMdlEXIF::EXIF_YResolution,
        &clsMdlEXIF::EXIF_XYResolution, &clsMdlEXIF::EXIF_Make, &clsMdlEXIF::EXIF_Model,
        &clsMdlEXIF::EXIF_ImageNumber, &clsMdlEXIF::EXIF_ImageDescription, &clsMdlEXIF::EXIF_Date};
    const QStringList& names = textPropertyNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return (this->*getters[i])();
    }
    return std::nullopt;
}

} // namespace kalvo
