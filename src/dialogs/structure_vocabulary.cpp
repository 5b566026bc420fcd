/*
 * Turns the "|"-separated values of the language file into the editor's lists of placeholders and
 * functions. Both lists run through partsOf, which keeps the order of the families given and of
 * the items within each.
 */
#include "dialogs/structure_vocabulary.h"

#include <initializer_list>

#include "app/language_keys.h"

namespace kalvo {

namespace {

QList<StructurePart> partsOf(std::initializer_list<const char16_t*> families)
{
    QList<StructurePart> parts;
    for (const char16_t* family : families) {
        const QStringList values
            = languageListItems(QStringLiteral("ComboBoxes"), QString::fromUtf16(family));
        for (const QString& value : values)
            parts.append(structurePartOf(value));
    }
    return parts;
}

} // namespace

StructurePart structurePartOf(const QString& value)
{
    const qsizetype bar = value.indexOf(u'|');
    if (bar < 0)
        return {value, {}};
    // Later bars stay in the description: "a|b|c" becomes text "a" and description "b|c".
    return {value.first(bar), value.sliced(bar + 1)};
}

QList<StructurePart> structureElements()
{
    return partsOf({u"cmbElements", u"cmbExif", u"cmbMP3Tag", u"cmbDOSTag"});
}

QList<StructurePart> structureFunctions()
{
    return partsOf({u"cmbFunctions"});
}

} // namespace kalvo
