/*
 * Carries out the commands that remove rows from the list or take over their new names. Where a
 * row with a pending new name may be lost, the user is asked first, and the answer picks the path:
 * rename and then remove, remove at once, or leave with a default result that asks for no refresh.
 * Rename runs go through one helper, which uses the window's hook when there is one. Rows are
 * chosen by a predicate, so the same removal code serves several modes and the single row.
 */
#include "mainwindow/list_removal.h"

#include "app/AppState.h"
#include "engine/rename_run.h"
#include "filelist/FileListStore.h"
#include "platform/Prompt.h"

namespace kalvo {

namespace {

PromptAnswer ask(
    const ListCommandHooks& hooks, const char* key, PromptButtons buttons, PromptAnswer defaultAnswer)
{
    PromptRequest request;
    request.text = messageText(hooks.messageText, QString::fromLatin1(key));
    request.title = messageText(hooks.messageText, QStringLiteral("MsgCap03"));
    request.buttons = buttons;
    request.icon = PromptIcon::Question;
    request.defaultAnswer = defaultAnswer;
    return prompts().ask(request);
}

// Cancel is the default answer, so a hasty confirmation removes nothing.
PromptAnswer askBeforeRemoving(const ListCommandHooks& hooks, const char* key)
{
    return ask(hooks, key, PromptButtons::YesNoCancel, PromptAnswer::Cancel);
}

// `row` is a row index or AllRows. The report is not passed on, so what the callers do next does
// not depend on how the rename went.
void rename(FileListStore& store, const ListCommandHooks& hooks, int row)
{
    if (hooks.renameFiles)
        hooks.renameFiles(row);
    else // No window to show the report in; the rows that failed keep their new names.
        static_cast<void>(renameFiles(store, row));
}

int changedRows(const FileListStore& store)
{
    int changed = 0;
    for (int i = 0; i < store.rowCount(); ++i)
        changed += store.row(i).hasChange() ? 1 : 0;
    return changed;
}

// Renames each affected row on its own and removes it, visiting the rows in order.
int renameAndRemove(
    FileListStore& store, const ListCommandHooks& hooks, const std::function<bool(const FileRow&)>& affected)
{
    int removed = 0;
    // The index advances only past rows that stay. After a removal the next row moves up into
    // place i: with rows A, B, C and B and C affected, i stays at 1 for both removals and the
    // result is 2.
    for (int i = 0; i < store.rowCount();) {
        // The address serves to recognise the row after the rename. From then on it is only
        // compared and not read through, as the row may be gone by then.
        const FileRow* row = &store.row(i);
        if (!affected(*row)) {
            ++i;
            continue;
        }
        // The predicate was tested before this call because a rename can change what it looks at,
        // such as whether the row has a change.
        rename(store, hooks, i);
        // The run leaves the rows where they are; should the window have removed one, the
        // next row is examined rather than removing a row nobody chose.
        if (i < store.rowCount() && &store.row(i) == row) {
            store.removeRow(i);
            ++removed;
        }
    }
    return removed;
}

ListCommandResult removeAffected(FileListStore& store, const ListCommandHooks& hooks,
    const std::function<bool(const FileRow&)>& affected, bool alwaysAsk)
{
    // With `alwaysAsk` the search is skipped and the question comes at once; otherwise the first
    // affected row with a change ends the search.
    bool pending = alwaysAsk;
    for (int i = 0; i < store.rowCount() && !pending; ++i)
        pending = affected(store.row(i)) && store.row(i).hasChange();
    // With nothing pending the answer counts as No, so the rows go without a question or a rename.
    const PromptAnswer answer = pending ? askBeforeRemoving(hooks, "MsgText21") : PromptAnswer::No;
    if (answer == PromptAnswer::Cancel)
        return {};
    if (answer == PromptAnswer::Yes)
        return {true, renameAndRemove(store, hooks, affected)};
    return {true, store.removeRowsIf(affected)};
}

} // namespace

DelListMode delListMode(const QString& tag)
{
    const QString mode = tag.toUpper();
    if (mode.isEmpty() || mode == u"DELLIST1")
        return DelListMode::All;
    if (mode == u"DELLIST2")
        return DelListMode::Selected;
    if (mode == u"DELLIST3")
        return DelListMode::Unselected;
    if (mode == u"DELLIST4")
        return DelListMode::Changed;
    if (mode == u"DELLIST5")
        return DelListMode::Unchanged;
    return DelListMode::Unknown;
}

TakeChangesMode takeChangesMode(const QString& tag)
{
    if (tag == u"TakeChanges1")
        return TakeChangesMode::InPlace;
    if (tag == u"TakeChanges2")
        return TakeChangesMode::Copy;
    return TakeChangesMode::Unknown;
}

ListCommandResult delList(FileListStore& store, DelListMode mode, const ListCommandHooks& hooks)
{
    switch (mode) {
    case DelListMode::All: {
        // Without a changed row there is nothing to ask, and the list is cleared directly.
        const PromptAnswer answer
            = changedRows(store) > 0 ? askBeforeRemoving(hooks, "MsgText21") : PromptAnswer::No;
        if (answer == PromptAnswer::Cancel)
            return {};
        if (answer == PromptAnswer::Yes)
            rename(store, hooks, AllRows);
        // Counted after the rename run and before clear(), which would leave nothing to count.
        const int removed = store.rowCount();
        store.clear();
        return {true, removed};
    }
    case DelListMode::Selected:
        return removeAffected(
            store, hooks, [](const FileRow& row) { return row.isSelected(); }, false);
    case DelListMode::Unselected:
        return removeAffected(
            store, hooks, [](const FileRow& row) { return !row.isSelected(); }, false);
    case DelListMode::Changed:
        // Needed because the call below always asks; without this check the question would appear
        // even with no row to remove.
        if (changedRows(store) == 0)
            return {};
        return removeAffected(
            store, hooks, [](const FileRow& row) { return row.hasChange(); }, true);
    // These rows have no pending name to lose, so no question is asked.
    case DelListMode::Unchanged:
        return {true, store.removeRowsIf([](const FileRow& row) { return !row.hasChange(); })};
    case DelListMode::Unknown:
        break;
    }
    return {true, 0};
}

ListCommandResult removeOneRow(FileListStore& store, int index, const ListCommandHooks& hooks)
{
    // An index outside the list, such as -1, ends here before a row is read with it.
    if (index < 0 || index >= store.rowCount())
        return {};
    if (store.row(index).hasChange()) {
        const PromptAnswer answer = askBeforeRemoving(hooks, "MsgText15");
        if (answer == PromptAnswer::Cancel)
            return {};
        // The predicate matches one row by its address, so the shared loop renames and removes
        // that row and passes over the others.
        if (answer == PromptAnswer::Yes)
            return {true, renameAndRemove(store, hooks, [row = &store.row(index)](const FileRow& candidate) {
                        return &candidate == row;
                    })};
    }
    // Reached when the row has no change or the answer was No.
    store.removeRow(index);
    return {true, 1};
}

ListCommandResult takeChanges(FileListStore& store, const ListCommandHooks& hooks)
{
    // The question is put only when the setting is on; any answer but Yes then leaves the names
    // untouched.
    if (appState().arrSecQuest[2]
        && ask(hooks, "MsgText03", PromptButtons::YesNo, PromptAnswer::Yes) != PromptAnswer::Yes)
        return {};
    rename(store, hooks, AllRows);
    // No row leaves the list, but a refresh is due because the names may have changed.
    return {true, 0};
}

} // namespace kalvo
