/*
 * Runs a two-page dialog in which a list of named structures is chosen from, edited and previewed
 * on a sample row. Loading fills the list widget, which from then on holds the working copy of the
 * entries until they are written back. Selecting an entry copies it into the name and structure
 * boxes of the edit page, and the preview expands whatever the structure box holds, so those boxes
 * must follow the selection. m_loading holds back the expansion until the list, the boxes and the
 * sample bar are all set.
 */
#include "dialogs/ui/frmNameStructure.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTreeWidget>

#include "app/language.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "dialogs/ActionContext.h"
#include "dialogs/structure_vocabulary.h"
#include "dialogs/ui/detail/StructureWidgets.h"
#include "engine/name_structure_expander.h"
#include "platform/ui/plain_tooltip.h"

namespace kalvo {

namespace {

void appendColon(QLabel* label)
{
    // A label that is not found is skipped.
    if (label)
        label->setText(label->text() + u':');
}

} // namespace

frmNameStructure::frmNameStructure()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("frmNameStructure"))
{
    setModal(true);
    // The order matters: buildButtons puts the two page frames into the stack, and the connect
    // methods need the finished controls.
    buildListPage();
    buildEditPage();
    buildButtons();
    connectListPage();
    connectEditPage();
}

void frmNameStructure::connectListPage()
{
    // Clicking the entry that is already current changes no current item, so the click is watched
    // as well; currentItemChanged covers moves by keyboard and by code.
    connect(m_lstStructures, &QTreeWidget::itemClicked, this, [this] { refreshSelection(); });
    connect(m_lstStructures, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_loading)
            refreshSelection();
    });
    connect(m_cmdStructureAdd, &QPushButton::clicked, this, &frmNameStructure::addStructure);
    connect(m_cmdStructureEdit, &QPushButton::clicked, this, &frmNameStructure::editStructure);
    connect(m_cmdStructureDel, &QPushButton::clicked, this, &frmNameStructure::deleteStructure);
    connect(m_vScroll1, &QScrollBar::valueChanged, this, &frmNameStructure::runPreview);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmNameStructure::pressOK);
    connect(m_cmdApply, &QPushButton::clicked, this, &frmNameStructure::applyStructure);
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmNameStructure::showHelp);
}

void frmNameStructure::connectEditPage()
{
    // These signals also come when refreshSelection fills the boxes. That is harmless, as they do
    // no more than enable or disable the edit page's OK.
    connect(m_txtName, &QLineEdit::textChanged, this, &frmNameStructure::updateEditOK);
    connect(m_txtStructure, &QPlainTextEdit::textChanged, this, &frmNameStructure::updateEditOK);
    connect(m_cmdStructureOK, &QPushButton::clicked, this, &frmNameStructure::storeEdit);
    connect(m_cmdStructureCancel, &QPushButton::clicked, this, &frmNameStructure::cancelEdit);
}

void frmNameStructure::formLoad()
{
    initStructureDialog();
}

void frmNameStructure::initStructureDialog()
{
    // Until this is cleared, selecting the first entry causes no refresh by signal, and runPreview
    // shows the sample name without a result.
    m_loading = true;
    setLanguage(*this);
    // The colons come after setLanguage, which would otherwise replace the texts they were added
    // to.
    appendColon(controls().get<QLabel>(u"lblName"));
    appendColon(controls().get<QLabel>(u"lblStructure"));
    setStandardButtons(*this);
    setDialogColors(*this, -1, -1);
    showEditPage(false);

    m_vScroll1->setRange(1, std::max(1, store().rowCount()));
    m_vScroll1->setValue(1);

    const StructuresFile file = loadStoredStructures();
    // Kept for storeList, which refuses to write after an unreadable load and reports this problem
    // instead.
    m_fileState = file.state;
    m_fileProblem = file.problem;
    fillStructureList(file.entries);
    refreshSelection();
    fillPartLists();
    m_loading = false;
    // The earlier previews left the result out, so it is filled in now that loading is over.
    runPreview();
}

void frmNameStructure::fillStructureList(const QList<StoredStructure>& entries)
{
    m_lstStructures->clear();
    for (const StoredStructure& entry : entries) {
        auto* item = new QTreeWidgetItem(m_lstStructures, {entry.name, entry.structure});
        // Names and structures wider than their columns can be read in full here.
        item->setToolTip(0, plainToolTip(entry.name));
        item->setToolTip(1, plainToolTip(entry.structure));
    }
    // Making the first entry current also selects it, so selectedEntry finds it in the refresh
    // that follows.
    if (m_lstStructures->topLevelItemCount() > 0)
        m_lstStructures->setCurrentItem(m_lstStructures->topLevelItem(0));
}

void frmNameStructure::fillPartLists()
{
    const std::pair<detail::StructurePartList*, QList<StructurePart>> lists[]
        = {{m_lstElements, structureElements()}, {m_lstFunctions, structureFunctions()}};
    for (const auto& [list, parts] : lists) {
        list->clear();
        for (const StructurePart& part : parts) {
            auto* item = new QTreeWidgetItem(list, {part.text, part.description});
            item->setToolTip(0, part.description);
            item->setToolTip(1, part.description);
        }
    }
}

FileListStore& frmNameStructure::store()
{
    ActionContext* context = actionContext();
    // The substitute list spares the preview and the syntax check a null test. applyStructure
    // tests the context itself, since it needs more than the rows.
    return context ? context->fileList() : m_noRows;
}

QTreeWidgetItem* frmNameStructure::selectedEntry() const
{
    QTreeWidgetItem* item = m_lstStructures->currentItem();
    // An item can stay current after it has been deselected; such an item does not count as
    // chosen.
    return item && item->isSelected() ? item : nullptr;
}

QList<StoredStructure> frmNameStructure::listEntries() const
{
    // Column 0 is the name and column 1 the structure, the same order in which fillStructureList
    // and storeEdit write them.
    QList<StoredStructure> entries;
    for (int k = 0; k < m_lstStructures->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = m_lstStructures->topLevelItem(k);
        entries.append({item->text(0), item->text(1)});
    }
    return entries;
}

void frmNameStructure::refreshSelection()
{
    const bool any = m_lstStructures->topLevelItemCount() > 0;
    // Edit and Delete depend on the list having entries, not on one being selected, so
    // deleteStructure checks the selection again.
    m_cmdStructureEdit->setEnabled(any);
    m_cmdStructureDel->setEnabled(any);
    QTreeWidgetItem* item = selectedEntry();
    if (!any || !item)
        return;
    m_txtName->setText(item->text(0));
    m_txtStructure->setPlainText(item->text(1));
    // Filling the structure box does not start a preview by signal, so it is called here. Without
    // a selected entry the method has already returned and the boxes keep their last texts.
    runPreview();
}

void frmNameStructure::runPreview()
{
    FileListStore& rows = store();
    const int index = m_vScroll1->value() - 1;
    // With no rows the bar still stands at 1, which gives index 0; that is not below a row count
    // of 0, so both boxes are cleared.
    if (index < 0 || index >= rows.rowCount()) {
        m_txtFileName->clear();
        m_txtResult->clear();
        return;
    }
    m_txtFileName->setText(rows.row(index).newName());
    if (!m_loading)
        m_txtResult->setText(expandNameStructure(rows, index, m_txtStructure->toPlainText()));
}

void frmNameStructure::showEditPage(bool edit)
{
    m_pages->setCurrentWidget(edit ? m_frameEdit : m_frameMain);
    // OK, Apply and Cancel belong to the list page.
    for (QPushButton* button : {m_cmdOK, m_cmdApply, m_cmdCancel})
        button->setVisible(!edit);
    updateEditOK();
}

void frmNameStructure::updateEditOK()
{
    // Blanks alone count as empty. The trimming is just for this test: storeEdit keeps the texts
    // as typed.
    m_cmdStructureOK->setEnabled(
        !m_txtName->text().trimmed().isEmpty() && !m_txtStructure->toPlainText().trimmed().isEmpty());
}

void frmNameStructure::keyPressEvent(QKeyEvent* event)
{
    // Escape and F1 ask for help, as in every renaming dialog; Escape does not close the window.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1)
        && event->modifiers() == Qt::NoModifier) {
        // Going through the button gives keys and mouse one path to the help, and the return keeps
        // Escape from QDialog, which would close the window.
        m_cmdHelp->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmNameStructure::showHelp()
{
    showHelpTopic(helpContext());
}

} // namespace kalvo
