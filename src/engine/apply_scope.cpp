#include "engine/apply_scope.h"

#include "app/language.h"
#include "filelist/FileListStore.h"

namespace kalvo {

namespace {

// Writes the progress text of every visited row; the text is looked up once per action,
// since every look-up reads the language file.
class ProgressText final {
public:
    ProgressText(const ApplyEnvironment& environment, int rowCount)
        : m_show(environment.showStatus)
        , m_rowCount(rowCount)
    {
        if (m_show)
            m_template = getLngText(QStringLiteral("Messages"), QStringLiteral("MsgStat06"));
    }

    void show(int index) const
    {
        if (m_show)
            m_show(fillPlaceholders(m_template, index + 1, m_rowCount));
    }

private:
    const std::function<void(const QString&)>& m_show;
    QString m_template;
    int m_rowCount;
};

void visitRow(FileListStore& store, int index, const RowAction& action)
{
    // A copy: the action may reach the row through the store (the expander caches an EXIF date).
    const QString current = store.row(index).newName();
    const std::optional<QString> renamed = action(index, current);
    if (renamed && *renamed != current)
        store.setText(index, SubItem::NewName, *renamed);
}

} // namespace

bool rowTakesPart(const FileListStore& store, ApplyScope scope, int index)
{
    switch (scope) {
    case ApplyScope::All:
        return true;
    case ApplyScope::Selected:
        return store.row(index).isSelected();
    case ApplyScope::Unselected:
        return !store.row(index).isSelected();
    }
    return false;
}

void runScopeLoop(FileListStore& store, ApplyScope scope, const ApplyEnvironment& environment,
    const RowAction& action, int onlyRow)
{
    if (environment.showBusy)
        environment.showBusy(true);
    const int rowCount = store.rowCount();
    {
        const ProgressText progress(environment, rowCount);
        FileListStore::UpdateBatch batch(store);
        if (onlyRow == EveryRowInScope) {
            for (int i = 0; i < rowCount; ++i) {
                progress.show(i);
                if (rowTakesPart(store, scope, i))
                    visitRow(store, i, action);
            }
        } else if (onlyRow >= 0 && onlyRow < rowCount) {
            progress.show(onlyRow);
            visitRow(store, onlyRow, action);
        }
    }
    if (environment.refreshPreview)
        environment.refreshPreview();
    else // The counts stay in the store; without a window nobody shows them here.
        (void)refreshPreviewRows(store, environment.view);
    if (environment.showBusy)
        environment.showBusy(false);
}

} // namespace kalvo
