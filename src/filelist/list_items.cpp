/*
 * Rows leave the list as self-contained snapshots and come back from them, and both ways translate
 * the 1-based indexes used outside into the store's 0-based rows. A copied row carries its mark as
 * a text colour and its size as a tag, which the insertion turns back into row state. The same
 * index rule serves moving a row, while the icon layout is pure arithmetic that touches no store.
 */
#include "filelist/list_items.h"

#include <algorithm>

#include "filelist/FileListStore.h"
#include "platform/language_lookup.h"

namespace kalvo {

namespace {

Error snapshotError(const QString& key, const QString& what)
{
    return Error {ErrorCode::Other, key, what};
}

// The size comes back from the twelve-digit tag; a snapshot without one reads the text.
bool restoreSize(FileRow& row, const ListSubItemData& cell)
{
    bool ok = false;
    // An empty or non-numeric tag clears ok and a negative one is refused, so both fall through to
    // the text.
    const qlonglong fromTag = cell.Tag.toString().toLongLong(&ok);
    if (ok && fromTag >= 0) {
        row.setSize(fromTag);
        return true;
    }
    QString digits;
    // Keeping just the digits drops grouping marks: "1,234" reads as 1234.
    for (const QChar c : cell.Text) {
        if (c.isDigit())
            digits += c;
    }
    const qlonglong fromText = digits.toLongLong(&ok);
    if (ok)
        row.setSize(fromText);
    // An empty text counts as read back and leaves the new row's size alone; a text without digits
    // fails.
    return ok || cell.Text.isEmpty();
}

} // namespace

ListItemData copyListItem(const FileListStore& store, int index)
{
    const FileRow& row = store.row(index - 1);
    ListItemData data;
    data.ForeColor = row.isMarked() ? ChangedRowColor : PlainRowColor;
    data.Index = index;
    data.Key = row.key();
    data.Selected = row.isSelected();
    data.Text = row.itemText();
    data.SubItems.reserve(SubItem::Last);
    for (int k = SubItem::Folder; k <= SubItem::Last; ++k) {
        ListSubItemData cell;
        cell.Text = store.text(index - 1, k);
        if (k == SubItem::Folder)
            cell.ForeColor = data.ForeColor;
        // The tag gives insertListItem the size as a number, so it need not be parsed from the
        // displayed text.
        if (k == SubItem::Size)
            cell.Tag = row.sizeTag();
        data.SubItems.push_back(cell);
    }
    return data;
}

Result<void> insertListItem(FileListStore& store, const ListItemData& data, int index)
{
    // The key and the index are checked before a row is built, and the row enters the store only
    // after its cells have read back, so these failures leave the list as it was.
    if (store.contains(data.Key))
        return Error {ErrorCode::TargetExists, data.Key,
            platformMessage(QStringLiteral("KeyListedAlready"), QStringLiteral("The key is listed already"))};
    if (index < 1 || index > store.rowCount() + 1)
        return snapshotError(data.Key,
            platformMessage(
                QStringLiteral("IndexOutsideList"), QStringLiteral("The index lies outside the list")));
    FileRow row(data.Key, QString(), QString());
    row.setItemText(data.Text);
    row.setSnapshot(QString());
    // Sub-items count from 1 but lie in the list from 0. A short snapshot leaves the remaining
    // cells unset, and entries beyond SubItem::Last are ignored.
    for (int k = 1; k <= data.SubItems.size() && k <= SubItem::Last; ++k) {
        const ListSubItemData& cell = data.SubItems[k - 1];
        const bool ok = k == SubItem::Size ? restoreSize(row, cell) : row.setText(k, cell.Text);
        if (!ok)
            return snapshotError(data.Key,
                platformMessage(QStringLiteral("SubItemNotReadBack"),
                    QStringLiteral("Sub-item %1 does not read back"), {QString::number(k)}));
    }
    row.setMarked(data.ForeColor == ChangedRowColor);
    row.setSelected(data.Selected);
    if (!store.insertRow(index - 1, std::move(row)))
        return snapshotError(data.Key,
            platformMessage(QStringLiteral("RowNotInserted"), QStringLiteral("The row cannot be inserted")));
    return {};
}

void moveListItem(FileListStore& store, int item, int target)
{
    if (item == target || item < 1 || target < 1 || item > store.rowCount() || target > store.rowCount())
        return;
    // Counted as after the item has left the list: a row moving up lands in front of the
    // target, a row moving down behind it.
    const int targetAfterRemoval = target > item ? target - 1 : target;
    // Moving item 2 to target 5 gives 4 after removal, which is not below 2, so newIndex is 5.
    // Moving item 5 to target 2 gives 2 both times.
    const int newIndex = targetAfterRemoval < item ? targetAfterRemoval : targetAfterRemoval + 1;
    store.moveRow(item - 1, newIndex - 1);
}

QList<QPoint> arrangeListIcons(int count, QSize client, int mode, int cellWidth, int cellHeight)
{
    // A height of 0 asks for square cells; a negative height is refused below with an empty list.
    if (cellHeight == 0)
        cellHeight = cellWidth;
    if ((mode != 1 && mode != 2) || count <= 0 || cellWidth <= 0 || cellHeight <= 0)
        return {};
    // Mode 1 fills columns from the top, mode 2 fills rows from the left. The minimum of 1 keeps
    // the divisor below from being zero when the area is smaller than a cell.
    const int perLine
        = mode == 1 ? std::max(1, client.height() / cellHeight) : std::max(1, client.width() / cellWidth);
    QList<QPoint> positions;
    positions.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int line = i / perLine;
        const int place = i % perLine;
        positions.append(mode == 1 ? QPoint(line * cellWidth, place * cellHeight)
                                   : QPoint(place * cellWidth, line * cellHeight));
    }
    return positions;
}

} // namespace kalvo
