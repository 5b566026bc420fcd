// The placeholders drawn from the file itself: EXIF, message, short name and CRC-32 data.
// Each is read only when the structure holds a placeholder for it.

#include <array>
#include <optional>

#include "core/case_mapping.h"
#include "engine/date_format.h"
#include "engine/detail/Expansion.h"
#include "engine/exif_date.h"
#include "engine/file_crc32.h"
#include "filelist/FileListStore.h"
#include "media/clsMdlEXIF.h"
#include "media/clsSMS.h"
#include "platform/short_name.h"

namespace kalvo::detail {

namespace {

const QString ErrorMarker = QStringLiteral("<ERROR>");

struct ExifPlaceholder {
    const char16_t* text;
    std::int32_t tag;
};

constexpr std::array<ExifPlaceholder, 8> ExifPlaceholders {{
    {u"<EXIF_ImageW>", 40962},
    {u"<EXIF_ImageH>", 40963},
    {u"<EXIF_XResolution>", 282},
    {u"<EXIF_YResolution>", 283},
    {u"<EXIF_Make>", 271},
    {u"<EXIF_Model>", 272},
    {u"<EXIF_ImageNumber>", 37393},
    {u"<EXIF_ImageDescription>", 270},
}};

} // namespace

void loadExifWhenNeeded(Expansion& e)
{
    const QString extension = toLowerSimple(e.extension);
    if (extension != u"jpg" && extension != u"jpeg")
        return;
    const bool wantsExif = e.text.containsNoCase(u"<exif");
    const bool wantsDate
        = e.text.containsNoCase(u"<dt") && e.store.row(e.index).exifDate().trimmed().isEmpty();
    if (wantsExif) {
        // A picture without readable Exif leaves every value empty, which is what it gets.
        (void)objEXIF().Load(e.key);
        e.exifLoaded = true;
    } else if (wantsDate) {
        // Read later, and only when a date from the EXIF source is asked for.
        e.exifDue = true;
    }
}

void expandExifPlaceholders(Expansion& e)
{
    if (!e.text.containsNoCase(u"<exif"))
        return;
    e.text.replaceNoCase(QStringLiteral("<exif_imagewh>"), QStringLiteral("<EXIF_ImageW> x <EXIF_ImageH>"));
    e.text.replaceNoCase(
        QStringLiteral("<exif_xyresolution>"), QStringLiteral("<EXIF_XResolution> x <EXIF_YResolution>"));
    for (const ExifPlaceholder& placeholder : ExifPlaceholders) {
        const QString text = QString::fromUtf16(placeholder.text);
        if (e.text.containsNoCase(toLowerSimple(text)))
            e.text.set(replaceExifTag(e.text.text(), text, placeholder.tag));
    }
}

void expandMessagePlaceholders(Expansion& e)
{
    if (!e.text.containsNoCase(u"<sms"))
        return;
    clsSMS& message = objSMS();
    // Load clears the values first: a file that is no readable message gives empty ones.
    (void)message.Load(e.key);
    e.text.replaceNoCase(QStringLiteral("<sms_receivername>"), message.NameReceiver());
    e.text.replaceNoCase(QStringLiteral("<sms_receivernumber>"), message.NumberReceiver());
    e.text.replaceNoCase(QStringLiteral("<sms_sendername>"), message.NameSender());
    e.text.replaceNoCase(QStringLiteral("<sms_sendernumber>"), message.NumberSender());
    const QDateTime date = message.DateMessage();
    const QString dateText = date == clsSMS::ZeroDate()
        ? QString()
        : formatDate(date, QStringLiteral("yyyy-mm-dd, hh-nn-ss"), e.locale);
    e.text.replaceNoCase(QStringLiteral("<sms_date>"), dateText);
}

void expandShortNamePlaceholders(Expansion& e)
{
    const bool whole = e.text.containsUpper(u"<DOSNAME>");
    const bool name = e.text.containsUpper(u"<DOSNAME_N>");
    const bool extension = e.text.containsUpper(u"<DOSNAME_E>");
    if (!whole && !name && !extension)
        return;
    const auto shortName = getShortName(e.key);
    const QString alias = shortName ? *shortName : QString();
    const qsizetype dot = alias.lastIndexOf(u'.');
    if (whole)
        e.text.replaceNoCase(QStringLiteral("<dosname>"), shortName ? alias : ErrorMarker);
    if (name)
        e.text.replaceNoCase(
            QStringLiteral("<dosname_n>"), shortName ? (dot < 0 ? alias : alias.first(dot)) : ErrorMarker);
    if (extension)
        e.text.replaceNoCase(QStringLiteral("<dosname_e>"),
            shortName ? (dot < 0 ? QString() : alias.sliced(dot)) : ErrorMarker);
}

void expandCrcPlaceholders(Expansion& e)
{
    const bool hex = e.text.containsUpper(u"<CRC32>");
    const bool decimal = e.text.containsUpper(u"<CRC32_D>");
    if (!hex && !decimal)
        return;
    // One read serves both placeholders; the file is only read.
    const auto crc = getFileCRC32(e.key);
    if (hex)
        e.text.replaceNoCase(QStringLiteral("<crc32>"),
            crc ? toUpperSimple(QString::number(std::uint32_t(*crc), 16)) : ErrorMarker);
    if (decimal)
        e.text.replaceNoCase(QStringLiteral("<crc32_d>"), crc ? QString::number(*crc) : ErrorMarker);
}

} // namespace kalvo::detail
