/*
 * Builds placeholder structures and label pairs from plain values, without keeping state.
 * extensionStructure puts its own "." before the new extension, so it expects text without leading
 * dots, as cleanExtensionText returns it.
 */
#include "dialogs/action_structures.h"

#include <array>

#include "core/text_helpers.h"

namespace kalvo {

QString cleanExtensionText(const QString& typed)
{
    // Only blanks are trimmed, as the name boxes keep other white space.
    const QString trimmed = trimBlanks(typed);
    // Only leading dots go: "..tar.gz" becomes "tar.gz".
    qsizetype first = 0;
    while (first < trimmed.size() && trimmed[first] == u'.')
        ++first;
    return trimmed.mid(first);
}

QString extensionStructure(ExtensionChoice choice, bool keepOldExtension, const QString& cleanedExtension)
{
    QString structure = QStringLiteral("<Name>");
    if (choice != ExtensionChoice::NewExtension)
        return structure;
    // The new extension follows a kept one: "txt" gives "<Name>.<Ext>.txt". With neither, "<Name>"
    // stands alone.
    if (keepOldExtension)
        structure += QStringLiteral(".<Ext>");
    if (!cleanedExtension.isEmpty())
        structure += u'.' + cleanedExtension;
    return structure;
}

QString caseCode(int option)
{
    static constexpr std::array<const char16_t*, 5> Codes {u"1C", u"WC", u"UC", u"LC", u"SC"};
    // Options count from 1, so 4 gives "LC"; others give an empty code.
    if (option < 1 || option > int(Codes.size()))
        return {};
    return QString::fromUtf16(Codes[std::size_t(option - 1)]);
}

QString caseStructure(const QString& code, CaseTarget target)
{
    const QString open = u'<' + code + u'>';
    const QString close = QStringLiteral("</") + code + u'>';
    const QString name = QStringLiteral("<NAME>");
    const QString extension = QStringLiteral("<.EXT>");
    switch (target) {
    case CaseTarget::NamePart:
        return open + name + close + extension;
    case CaseTarget::Extension:
        return name + open + extension + close;
    case CaseTarget::Both:
        // Name and extension each get their own tag pair, as in "<UC><NAME></UC><UC><.EXT></UC>".
        return open + name + close + open + extension + close;
    }
    return name + extension;
}

PrefixSuffixLabels prefixSuffixLabels(const QString& caption)
{
    const qsizetype slash = caption.indexOf(u'/');
    const qsizetype blank = caption.indexOf(u' ');
    // Both words need at least one character, and the first blank must come after the slash.
    // "One/Two x" has them at 3 and 7 and gives "One:" and "Two:".
    if (slash <= 0 || blank <= slash + 1)
        return {};
    return {caption.left(slash) + u':', caption.mid(slash + 1, blank - slash - 1) + u':'};
}

} // namespace kalvo
