// The controls of the name-structure editor and where they stand: the list page and the
// edit page in one place of the window, the Help button below both.

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "controls/ui/PictureButton.h"
#include "dialogs/ui/detail/StructureWidgets.h"
#include "dialogs/ui/frmNameStructure.h"

namespace kalvo {

using detail::pictureButton;

namespace {

QLineEdit* lockedBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    return box;
}

} // namespace

void frmNameStructure::buildListPage()
{
    // The frame becomes the parent of the page's controls, so showing or hiding it takes them
    // along. buildButtons later puts it into the stack.
    m_frameMain = addControl(new QFrame(this), "frameMain");
    auto* grid = new QGridLayout(m_frameMain);
    // The dialog's own layout already gives the outer margin; a second one would indent the page
    // against the buttons below.
    grid->setContentsMargins(0, 0, 0, 0);

    m_lstStructures = addControl(new QTreeWidget(m_frameMain), "lstStructures");
    m_lstStructures->setColumnCount(2);
    m_lstStructures->setRootIsDecorated(false);
    m_lstStructures->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tags stand in column order, name before structure, and must change together with the
    // order in which the items are filled.
    m_lstStructures->setProperty(
        "columnTags", QStringList {QStringLiteral("lblName"), QStringLiteral("lblStructure")});
    m_lstStructures->header()->resizeSection(0, 170);
    // The name column starts at 170 pixels and the structure column takes the rest of the width.
    m_lstStructures->header()->setStretchLastSection(true);
    // The list spans the label, sample box and bar columns, which leaves column 3 for the buttons.
    grid->addWidget(m_lstStructures, 0, 0, 1, 3);

    auto* buttons = new QVBoxLayout;
    m_cmdStructureAdd = addControl(
        pictureButton(m_frameMain, "list-add", QStyle::SP_FileDialogNewFolder), "cmdStructureAdd");
    m_cmdStructureEdit = addControl(
        pictureButton(m_frameMain, "document-edit", QStyle::SP_FileDialogDetailedView), "cmdStructureEdit");
    m_cmdStructureDel
        = addControl(pictureButton(m_frameMain, "list-remove", QStyle::SP_TrashIcon), "cmdStructureDel");
    setControlTag(m_cmdStructureAdd, QStringLiteral("tooltipAdd"));
    setControlTag(m_cmdStructureEdit, QStringLiteral("tooltipEdit"));
    setControlTag(m_cmdStructureDel, QStringLiteral("tooltipDel"));
    for (QPushButton* button : {m_cmdStructureAdd, m_cmdStructureEdit, m_cmdStructureDel})
        buttons->addWidget(button);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3);

    grid->addWidget(addControl(new QLabel(m_frameMain), "lblExample"), 1, 0);
    m_txtFileName = addControl(lockedBox(m_frameMain), "txtFileName");
    grid->addWidget(m_txtFileName, 1, 1);
    m_vScroll1 = addControl(new QScrollBar(Qt::Vertical, m_frameMain), "VScroll1");
    // Held to the height of the box beside it, the bar acts as a pair of step arrows.
    // initStructureDialog gives it its range from the row count.
    m_vScroll1->setFixedHeight(m_txtFileName->sizeHint().height());
    grid->addWidget(m_vScroll1, 1, 2);
    grid->addWidget(addControl(new QLabel(m_frameMain), "lblPreview"), 2, 0);
    m_txtResult = addControl(lockedBox(m_frameMain), "txtResult");
    // The result stands in the same column as the sample name, so the two can be compared one
    // above the other.
    grid->addWidget(m_txtResult, 2, 1);
    grid->setColumnStretch(1, 1);
    // Extra height goes to the list; the sample and result rows keep theirs.
    grid->setRowStretch(0, 1);
}

void frmNameStructure::buildEditPage()
{
    m_frameEdit = addControl(new QFrame(this), "frameEdit");
    auto* grid = new QGridLayout(m_frameEdit);
    grid->setContentsMargins(0, 0, 0, 0);

    // initStructureDialog looks up this label and lblStructure by name to add their colons, so the
    // names must stay in step with it.
    grid->addWidget(addControl(new QLabel(m_frameEdit), "lblName"), 0, 0);
    m_txtName = addControl(new QLineEdit(m_frameEdit), "txtName");
    grid->addWidget(m_txtName, 0, 1);
    grid->addWidget(addControl(new QLabel(m_frameEdit), "lblStructure"), 1, 0, Qt::AlignTop);
    m_txtStructure = addControl(new detail::StructureTextBox(m_frameEdit), "txtStructure");
    // Room for four lines of text plus 12 pixels: a line spacing of 16 gives 4 * 16 + 12 = 76. The
    // height is worked out once, from the font in use at this moment.
    m_txtStructure->setFixedHeight(4 * m_txtStructure->fontMetrics().lineSpacing() + 12);
    grid->addWidget(m_txtStructure, 1, 1);

    auto* buttons = new QVBoxLayout;
    m_cmdStructureOK
        = addControl(pictureButton(m_frameEdit, "dialog-ok", QStyle::SP_DialogApplyButton), "cmdStructureOK");
    m_cmdStructureCancel = addControl(
        pictureButton(m_frameEdit, "dialog-cancel", QStyle::SP_DialogCancelButton), "cmdStructureCancel");
    setControlTag(m_cmdStructureOK, QStringLiteral("cmdOK|Buttons"));
    setControlTag(m_cmdStructureCancel, QStringLiteral("cmdCancel|Buttons"));
    buttons->addWidget(m_cmdStructureOK);
    buttons->addWidget(m_cmdStructureCancel);
    buttons->addStretch();
    // The buttons span the name and structure rows, so the lists below can use the full width.
    grid->addLayout(buttons, 0, 2, 2, 1);

    // A grid of its own keeps the widths of the two lists independent of the label column above.
    auto* lists = new QGridLayout;
    lists->addWidget(addControl(new QLabel(m_frameEdit), "lblAvailableElements"), 0, 0);
    lists->addWidget(addControl(new QLabel(m_frameEdit), "lblAvailableFunctions"), 0, 1);
    m_lstElements = addControl(new detail::StructurePartList(m_frameEdit), "lstElements");
    m_lstFunctions = addControl(new detail::StructurePartList(m_frameEdit), "lstFunctions");
    lists->addWidget(m_lstElements, 1, 0);
    lists->addWidget(m_lstFunctions, 1, 1);
    // The lists share the width 11 to 10: of 210 spare pixels the elements get about 110 and the
    // functions about 100.
    lists->setColumnStretch(0, 11);
    lists->setColumnStretch(1, 10);
    grid->addLayout(lists, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(2, 1);
}

void frmNameStructure::buildButtons()
{
    // The stack needs a widget of its own, so that it can stand above the button row in the
    // dialog's layout. Both frames must exist by now, and adding them makes this widget their
    // parent.
    auto* pageHolder = new QWidget(this);
    m_pages = new QStackedLayout(pageHolder);
    // The first page added is the one shown at the start.
    m_pages->addWidget(m_frameMain);
    m_pages->addWidget(m_frameEdit);

    // Help is not tied to a page: showEditPage hides the other three buttons and leaves this one.
    m_cmdHelp = addControl(new QPushButton(this), "cmdHelp");
    m_cmdOK = addControl(new QPushButton(this), "cmdOK");
    m_cmdApply = addControl(new QPushButton(this), "cmdApply");
    m_cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    m_cmdOK->setDefault(true);
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would then take Enter from OK.
    for (QPushButton* button : {m_cmdHelp, m_cmdApply, m_cmdCancel})
        button->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(m_cmdHelp);
    // The stretch holds Help at the left edge and the other buttons at the right.
    row->addStretch();
    for (QPushButton* button : {m_cmdOK, m_cmdApply, m_cmdCancel})
        row->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    // The pages take all extra height when the window grows; the size set below is just the
    // starting one.
    layout->addWidget(pageHolder, 1);
    layout->addLayout(row);
    resize(920, 520);
}

} // namespace kalvo
