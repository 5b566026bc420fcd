/*
 * Gets a row's EXIF date through the store, which remembers that the file was read, and puts tag
 * values into a text. Tag values come from the shared EXIF reader as it stands, so the wanted
 * picture must already be loaded there.
 */
#include "engine/exif_date.h"

#include <cstdlib>
#include <optional>

#include "core/replace_text.h"
#include "filelist/FileListStore.h"
#include "media/clsMdlEXIF.h"

namespace kalvo {

namespace {

// a / b rounded to the nearest whole number, a half to the even one; nothing when a part is
// not a whole number or b is 0.
std::optional<std::int64_t> nearestQuotient(const QString& text)
{
    // The text must hold a slash, which the caller checks.
    const qsizetype slash = text.indexOf(u'/');
    bool okA = false;
    bool okB = false;
    const qlonglong a = text.first(slash).trimmed().toLongLong(&okA);
    const qlonglong b = text.sliced(slash + 1).trimmed().toLongLong(&okB);
    if (!okA || !okB || b == 0 || std::llabs(a) > INT32_MAX || std::llabs(b) > INT32_MAX)
        return std::nullopt;
    std::int64_t quotient = a / b;
    const std::int64_t twiceRest = 2 * std::llabs(a % b);
    const std::int64_t divisor = std::llabs(b);
    // On a tie only an odd quotient moves: 5/2 stays 2, 7/2 becomes 4. The sign comes from the
    // operands because a quotient of 0 has lost it: -2/3 gives -1.
    if (twiceRest > divisor || (twiceRest == divisor && quotient % 2 != 0))
        quotient += ((a < 0) != (b < 0)) ? -1 : 1;
    return quotient;
}

} // namespace

QString getExifDate(FileListStore& store, int index)
{
    const QString cached = store.row(index).exifDate().trimmed();
    if (!cached.isEmpty() || store.row(index).exifDateRead())
        return cached;
    releaseObjEXIF();
    const QString date = readExifDate(store.row(index).key());
    store.updateRow(index, [&](FileRow& row) {
        row.setExifDate(date);
        // Set even for an empty date, so a file without one is not read again.
        row.setExifDateRead();
    });
    return date;
}

QString replaceExifTag(const QString& text, const QString& placeholder, std::int32_t tag)
{
    QString value = exifValueText(objEXIF().Tag(tag));
    if ((tag == 282 || tag == 283) && value.contains(u'/')) {
        if (const auto whole = nearestQuotient(value))
            value = QString::number(*whole);
    }
    return replaceText(text, placeholder, value, 1, ReplaceAll, 1);
}

} // namespace kalvo
