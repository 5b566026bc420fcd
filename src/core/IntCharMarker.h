#pragma once

#include <QString>

namespace kalvo::detail {

// The marker the insert and numbering actions put on both sides of what they insert: it
// stands where the separator the user chose goes.
inline const QString& intCharMarker()
{
    static const QString Marker = QStringLiteral("<IntChar>");
    return Marker;
}

// The name part with a marker at its very start and one at its very end dropped (no
// separator is wanted at the edges) and every other marker, in any case, turned into the
// separator.
QString resolveIntCharMarkers(QString namePart, const QString& separator);

} // namespace kalvo::detail
