#pragma once

#include <QList>
#include <QString>

namespace kalvo {

// One placeholder or function the name-structure editor offers: the text a drop inserts
// and what it does.
struct StructurePart final {
    QString text;
    QString description;
    bool operator==(const StructurePart&) const = default;
};

// Splits a language value at its first "|"; a value without one is all text.
StructurePart structurePartOf(const QString& value);

// The placeholders, from [ComboBoxes] of the active language file: the families
// "cmbElements", "cmbExif", "cmbMP3Tag" and "cmbDOSTag", each from "-1" up to its first
// missing or empty key.
QList<StructurePart> structureElements();
// The functions, the family "cmbFunctions".
QList<StructurePart> structureFunctions();

} // namespace kalvo
