/*
 * Edge markers go first, because the replacement would turn them into separators too: with "-",
 * "<IntChar>a<IntChar>b<IntChar>" becomes "a-b".
 */
#include "core/IntCharMarker.h"

#include "core/replace_text.h"

namespace kalvo::detail {

QString resolveIntCharMarkers(QString namePart, const QString& separator)
{
    const QString& marker = intCharMarker();
    if (namePart.startsWith(marker))
        namePart.remove(0, marker.size());
    if (namePart.endsWith(marker))
        namePart.chop(marker.size());
    if (!namePart.contains(marker, Qt::CaseInsensitive))
        return namePart;
    return replaceText(namePart, marker, separator, 1, ReplaceAll, 1);
}

} // namespace kalvo::detail
