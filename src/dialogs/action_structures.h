#pragma once

#include <QString>

namespace kalvo {

// The values the extension, case and prefix-suffix dialogs make of their controls: the name
// structures they hand to the name-structure action, and the prefix-suffix labels.

// The extension as typed, trimmed of blanks and without its leading dots.
QString cleanExtensionText(const QString& typed);

enum class ExtensionChoice { NewExtension = 1, RemoveExtension = 2 };

// "<Name>", then for a new extension ".<Ext>" when the old one stays, and "." with the
// cleaned extension unless it is empty.
QString extensionStructure(ExtensionChoice choice, bool keepOldExtension, const QString& cleanedExtension);

// The case options in the order of the case dialog's first group (1 to 5) and their codes
// "1C", "WC", "UC", "LC", "SC"; an index outside them gives "".
QString caseCode(int option);

enum class CaseTarget { NamePart = 1, Extension = 2, Both = 3 };

// The name part and the extension, each within its own pair of case tags where it changes.
QString caseStructure(const QString& code, CaseTarget target);

// The labels of the prefix-suffix dialog taken from its caption "Prefix/Suffix verb...":
// the text before the first "/" and the text after it up to the caption's first blank,
// each followed by ":". Empty when the caption lacks that form (no "/", no blank after it,
// or a blank before it).
struct PrefixSuffixLabels final {
    QString prefix;
    QString suffix;
    bool isEmpty() const { return prefix.isEmpty(); }
};
PrefixSuffixLabels prefixSuffixLabels(const QString& caption);

} // namespace kalvo
