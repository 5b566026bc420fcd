/*
 * Offers separators under a translated label for the blank and maps entry 0 back to a real space,
 * whatever the language.
 */
#include "dialogs/separator_list.h"

#include "app/language.h"

namespace kalvo {

QString separatorListText()
{
    return u'<' + getLngText(QStringLiteral("frmNumber"), QStringLiteral("cmbBlank"))
        + QStringLiteral(">| - |-| _ |_| # |#| + |+| . |.");
}

QString chosenSeparator(bool checked, int index, const QString& entry)
{
    if (!checked)
        return {};
    return index == 0 ? QStringLiteral(" ") : entry;
}

} // namespace kalvo
