/*
 * Writes the name-part tag, reads its arguments back into a preset, and previews the part it
 * selects from a file name.
 */
#include "core/name_part_value.h"

#include <QStringList>

#include "core/name_split.h"
#include "core/tag_arguments.h"

namespace kalvo {

QString namePartValue(const QString& separator, int part, bool removeBlanks)
{
    return QStringLiteral("<NamePart(\"%1\",%2,%3)>").arg(separator).arg(part).arg(removeBlanks ? 1 : 0);
}

NamePartPreset parseNamePartValue(const QString& text)
{
    QStringList arguments;
    parseTagArguments(text, QStringLiteral("<NamePart("), arguments);
    NamePartPreset preset;
    // Each argument is checked by itself, so a part of 12 leaves only that member empty while the
    // separator and blanks are still taken.
    if (arguments.size() >= 1)
        preset.separator = QString(arguments[0]).remove(u'"');
    if (arguments.size() >= 2) {
        const auto part = parseArgumentNumber(arguments[1]);
        if (part && *part >= 1 && *part <= 9)
            preset.part = int(*part);
    }
    if (arguments.size() >= 3) {
        const auto blanks = parseArgumentNumber(arguments[2]);
        // Other numbers leave the member unset, which keeps "not given" distinct from false.
        if (blanks && (*blanks == 0 || *blanks == 1))
            preset.removeBlanks = *blanks == 1;
    }
    return preset;
}

QString namePartPreview(const QString& fileName, const QString& separator, int part, bool removeBlanks)
{
    if (separator.isEmpty())
        return {};
    return getNamePart(getNameWithoutExt(fileName), separator, static_cast<std::int16_t>(part), removeBlanks);
}

} // namespace kalvo
