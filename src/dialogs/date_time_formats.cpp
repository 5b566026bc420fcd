/*
 * Reads and changes the format lists held in appState().arrDTFormats, one collection for each
 * type. Changes to the user's list edit that shared collection first and then write the whole list
 * through Settings, so after a failed write the change is still in memory while the result carries
 * the error. Previews take their moment from one static value when it is valid, otherwise from the
 * clock.
 */
#include "dialogs/date_time_formats.h"

#include "app/AppState.h"
#include "app/language.h"
#include "app/settings_catalogue.h"
#include "core/collection_helpers.h"
#include "engine/date_format.h"

namespace kalvo {

namespace {

KeyedCollection& userFormats()
{
    return appState().arrDTFormats[UserFormatType];
}

} // namespace

QStringList dateTimeFormatTypeNames()
{
    const QString section = QStringLiteral("frmDateTime");
    const QString date = getLngText(section, QStringLiteral("cmbType-1"));
    const QString time = getLngText(section, QStringLiteral("cmbType-2"));
    return {date, time + QStringLiteral(" 24h"), time + QStringLiteral(" AM/PM"), date + u'/' + time,
        getLngText(section, QStringLiteral("cmbType-3"))};
}

QStringList dateTimeFormats(int type)
{
    if (type < 0 || type >= DateTimeFormatTypes)
        return {};
    return appState().arrDTFormats[type].items();
}

int dateTimeFormatTypeOf(const QString& format)
{
    // The lists are searched in type order, so a pattern that is also in the user's list is
    // reported under the earlier type.
    for (int type = 0; type < DateTimeFormatTypes; ++type) {
        if (dateTimeFormats(type).contains(format, Qt::CaseSensitive))
            return type;
    }
    return 0;
}

namespace {

QDateTime& pinnedMoment()
{
    // A default-built QDateTime is invalid, so nothing is pinned at the start.
    static QDateTime moment;
    return moment;
}

} // namespace

QDateTime previewMoment()
{
    return pinnedMoment().isValid() ? pinnedMoment() : QDateTime::currentDateTime();
}

void pinPreviewMoment(const QDateTime& moment)
{
    pinnedMoment() = moment;
}

QString dateTimePreview(const QString& pattern, const QDateTime& moment)
{
    return formatDate(moment, pattern);
}

Result<void> addUserDateTimeFormat(const QString& format)
{
    setCollectionItem(userFormats(), format, format);
    return storeUserDateTimeFormats();
}

Result<void> replaceUserDateTimeFormat(int position, const QString& format)
{
    const QStringList keys = userFormats().keys();
    // A position outside the list removes nothing, and the call then acts as a plain add.
    if (position >= 0 && position < keys.size())
        userFormats().remove(keys[position]);
    return addUserDateTimeFormat(format);
}

Result<void> removeUserDateTimeFormat(int position)
{
    const QStringList keys = userFormats().keys();
    // A position outside the list counts as success and writes nothing.
    if (position < 0 || position >= keys.size())
        return {};
    userFormats().remove(keys[position]);
    return storeUserDateTimeFormats();
}

Result<void> storeUserDateTimeFormats()
{
    return Settings::setDateTimeFormats(userFormats().items());
}

} // namespace kalvo
