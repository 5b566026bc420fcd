// What the name-structure editor's buttons do: the list editing, the syntax check with its
// messages, and Apply, which stores the list and applies the selected structure.

#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTreeWidget>

#include "app/language.h"
#include "dialogs/ActionContext.h"
#include "dialogs/structure_syntax.h"
#include "dialogs/ui/detail/StructureWidgets.h"
#include "dialogs/ui/frmNameStructure.h"
#include "engine/apply_actions.h"
#include "platform/Prompt.h"
#include "platform/ui/plain_tooltip.h"

namespace kalvo {

namespace {

QString messageText(const char* key)
{
    return getLngText(QStringLiteral("Messages"), QString::fromLatin1(key));
}

void selectWhole(QTreeWidget* list, QTreeWidgetItem* item)
{
    // This may run refreshSelection through the list's signal, which overwrites the edit page's
    // texts. Callers that still need those texts must copy them first.
    list->setCurrentItem(item);
    item->setSelected(true);
}

} // namespace

void frmNameStructure::addStructure()
{
    // The suggested name carries the entry count plus one: with three entries it is number 4.
    // Names need not be unique, because entries are found by their list item.
    m_txtName->setText(getLngText(QStringLiteral("frmNameStructure"), QStringLiteral("NewStructureName"),
        QString::number(m_lstStructures->topLevelItemCount() + 1)));
    m_txtStructure->clear();
    showEditPage(true);
    // Up to 20 characters are selected, so that typing replaces the suggestion. The page is shown
    // first, so the box can take the focus.
    m_txtName->setSelection(0, 20);
    m_txtName->setFocus();
    m_editMode = EditMode::Add;
}

void frmNameStructure::editStructure()
{
    // Nothing is loaded here: refreshSelection has already put the selected entry's texts into the
    // boxes.
    showEditPage(true);
    m_txtStructure->setFocus();
    m_editMode = EditMode::Edit;
}

void frmNameStructure::deleteStructure()
{
    QTreeWidgetItem* item = selectedEntry();
    if (!item)
        return;
    // No is the preset answer. A Yes changes the list alone; the file follows with the next Apply
    // or OK.
    const PromptAnswer answer = prompts().ask({messageText("msgRemoveStructure"),
        messageText("msgCapRemoveStructure"), PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No});
    if (answer != PromptAnswer::Yes)
        return;
    const int index = m_lstStructures->indexOfTopLevelItem(item);
    // Taking the item out hands its ownership to the caller, so it must be deleted here.
    delete m_lstStructures->takeTopLevelItem(index);
    const int count = m_lstStructures->topLevelItemCount();
    // The entry that moves into the gap is selected, or the new last one. Deleting index 2 of
    // three entries leaves two, and min(2, 1) selects index 1.
    if (count > 0)
        selectWhole(m_lstStructures, m_lstStructures->topLevelItem(std::min(index, count - 1)));
    // Needed above all when the list has become empty, to disable Edit and Delete.
    refreshSelection();
}

void frmNameStructure::storeEdit()
{
    const QString structure = m_txtStructure->toPlainText();
    // On failure the page and the edit mode stay as they are, so the user can correct the text and
    // press OK again.
    if (!checkStructureSyntax(structure)) {
        m_txtStructure->setFocus();
        return;
    }
    const QString name = m_txtName->text();
    if (m_editMode == EditMode::Add) {
        auto* item = new QTreeWidgetItem(m_lstStructures, {name, structure});
        item->setToolTip(0, plainToolTip(name));
        item->setToolTip(1, plainToolTip(structure));
        selectWhole(m_lstStructures, item);
    } else if (QTreeWidgetItem* item = selectedEntry(); item && m_editMode == EditMode::Edit) {
        // Changing an item's text does not make another item current, so no refresh follows and
        // the preview is called explicitly at the end.
        item->setText(0, name);
        item->setText(1, structure);
        item->setToolTip(0, plainToolTip(name));
        item->setToolTip(1, plainToolTip(structure));
    }
    showEditPage(false);
    runPreview();
}

void frmNameStructure::cancelEdit()
{
    showEditPage(false);
    // Back on the list, the texts are the selected entry's again, so that the preview and
    // Apply's check see the structure that Apply applies.
    refreshSelection();
}

bool frmNameStructure::checkStructureSyntax(const QString& structure)
{
    // The qualified name is needed because this method hides the free function of the same name.
    const StructureCheck check = kalvo::checkStructureSyntax(store(), structure);
    const QString title = messageText("msgCapErrorStructure");
    for (const StructureMessage& failure : check.messages) {
        prompts().ask(
            {structureMessageText(failure), title, PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
        if (failure.key == u"msgErrorStructure1" && check.errorAt >= 0) {
            // The position refers to the text box, so the box must hold the structure being
            // checked; both callers see to that. The first setPosition drops any selection and the
            // second extends it by one: an error at 4 marks the text between 4 and 5. The cursor
            // is a copy and must be set back.
            QTextCursor cursor = m_txtStructure->textCursor();
            cursor.setPosition(int(check.errorAt));
            cursor.setPosition(int(check.errorAt) + 1, QTextCursor::KeepAnchor);
            m_txtStructure->setTextCursor(cursor);
        }
    }
    return check.passed;
}

void frmNameStructure::storeList()
{
    const QString path = structuresFilePath();
    QString problem;
    if (m_fileState == StructuresFileState::Unreadable) {
        // The file is left untouched and the problem found at load is reported. This state lasts
        // until the structures are loaded again.
        problem = m_fileProblem;
    } else if (const Result<void> written = writeStoredStructures(listEntries(), path); !written) {
        problem = written.error().message;
    } else {
        m_fileState = StructuresFileState::Loaded;
        return;
    }
    prompts().ask(
        {getLngText(QStringLiteral("Messages"), QStringLiteral("msgStructuresNotStored"), path, problem),
            messageText("msgCapAttention"), PromptButtons::Ok, PromptIcon::Warning, PromptAnswer::Ok});
}

void frmNameStructure::applyStructure()
{
    // The list is stored before anything can end the method early, so deletions reach the file
    // even when no entry is selected or the check fails. A failed write is reported but does not
    // stop the apply.
    storeList();
    QTreeWidgetItem* item = selectedEntry();
    if (!item)
        return;
    // The structure checked is the one applied: the selected entry's, whatever a cancelled
    // edit left in the text boxes.
    const QString structure = item->text(1);
    m_txtName->setText(item->text(0));
    m_txtStructure->setPlainText(structure);
    if (!checkStructureSyntax(structure)) {
        // The faulty structure opens for correction as an edit of the selected entry, with the
        // error already marked by the check.
        m_editMode = EditMode::Edit;
        showEditPage(true);
        m_txtStructure->setFocus();
        return;
    }
    ActionContext* context = actionContext();
    if (!context)
        return;
    applyNameStructure(context->fileList(), applyScopeOf(*context), structure, applyEnvironmentOf(*context));
    // The sample's name may have changed with the apply, so it is read again.
    runPreview();
}

void frmNameStructure::pressOK()
{
    applyStructure();
    // applyStructure returns no result, so the visible page tells: a failed check has switched to
    // the edit page and the window stays open. With no entry selected it closes.
    if (m_pages->currentWidget() == m_frameMain)
        unload();
}

} // namespace kalvo
