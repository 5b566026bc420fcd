#pragma once

#include <cstdint>

#include <QList>
#include <QString>
#include <QVariant>

namespace kalvo {

// A snapshot of one sub-item of a list item.
struct ListSubItemData final {
    // The bold flag in its text form ("True" or "False").
    QString Bold = QStringLiteral("False");
    std::uint32_t ForeColor = 0;
    QString Key;
    QVariant ReportIcon;
    // A tag holding an object keeps referring to the same object.
    QVariant Tag;
    QString Text;
    QString ToolTipText;
};

// A complete snapshot of one list item, from which the item can be made again elsewhere.
struct ListItemData final {
    bool Bold = false;
    bool Checked = false;
    // RGB as 0x00BBGGRR, the way the list stores colours.
    std::uint32_t ForeColor = 0;
    bool Ghosted = false;
    QVariant Icon;
    // The 1-based position of the item when the snapshot was taken.
    std::int32_t Index = 0;
    QString Key;
    // Sub-items 1 to n in order (element 0 is sub-item 1).
    QList<ListSubItemData> SubItems;
    bool Selected = false;
    QVariant SmallIcon;
    QVariant Tag;
    QString Text;
    QString ToolTipText;
};

} // namespace kalvo
