// The controls of the Power open dialog.

#include "mainwindow/ui/FrmOpen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/units.h"

namespace kalvo {

namespace {

// The key is kept twice: as the object name, and as the "key" property that wireControls() reads
// back to tell BtnBarFilter_Click() which button was pressed. The text is empty, so the button
// shows its icon alone. The bar owns the action.
QAction* addKeyButton(QToolBar* bar, const QString& key, const QIcon& icon)
{
    QAction* button = bar->addAction(icon, QString());
    button->setObjectName(key);
    button->setProperty("key", key);
    return button;
}

} // namespace

// Creates the controls, then arranges them, then wires them; the member pointers are null until
// this has run. Qt's default tab order follows the order of creation, so moving a creation line
// also moves that control in the tab sequence.
void FrmOpen::buildControls()
{
    QStyle* style = QApplication::style();
    auto* lblLookIn = addControl(new QLabel(this), QStringLiteral("lblLookIn"));
    m_drvSel = addControl(new QComboBox(this), QStringLiteral("DrvSel"));
    m_drvSel->setMinimumWidth(twipsToPixels(4000));
    m_btnBar = addControl(new QToolBar(this), QStringLiteral("BtnBar"));
    // The style's standard icon is used when the icon theme has no "go-up". This must stay the
    // first action of the bar, because wireControls() connects actions().front() to folderUp().
    addKeyButton(m_btnBar, QStringLiteral("FolderUp"),
        QIcon::fromTheme(QStringLiteral("go-up"), style->standardIcon(QStyle::SP_FileDialogToParent)));
    m_lstFiles = addControl(new QListWidget(this), QStringLiteral("lstFiles"));
    m_lstFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstFiles->setMinimumSize(twipsToPixels(6000), twipsToPixels(3600));
    auto* lblSelected = addControl(new QLabel(this), QStringLiteral("lblSelected"));
    m_txtFiles = addControl(new QPlainTextEdit(this), QStringLiteral("txtFiles"));
    m_txtFiles->setReadOnly(true);
    m_txtFiles->setMaximumHeight(twipsToPixels(700));
    auto* lblType = addControl(new QLabel(this), QStringLiteral("lblType"));
    m_lstFilters = addControl(new QListWidget(this), QStringLiteral("lstFilters"));
    m_lstFilters->setMaximumWidth(twipsToPixels(2600));
    m_btnBarFilter = addControl(new QToolBar(this), QStringLiteral("BtnBarFilter"));
    addKeyButton(m_btnBarFilter, QStringLiteral("Add"),
        QIcon::fromTheme(QStringLiteral("list-add"), style->standardIcon(QStyle::SP_FileDialogNewFolder)));
    addKeyButton(m_btnBarFilter, QStringLiteral("EditMan"),
        QIcon::fromTheme(
            QStringLiteral("document-edit"), style->standardIcon(QStyle::SP_FileDialogDetailedView)));
    addKeyButton(m_btnBarFilter, QStringLiteral("DelList"),
        QIcon::fromTheme(QStringLiteral("list-remove"), style->standardIcon(QStyle::SP_TrashIcon)));
    m_btnBarFilter->setIconSize(QSize(16, 16));
    // The size hint is read after the three buttons and the 16-pixel icon size are set, so the
    // minimum width has room for all three and none moves into the bar's overflow menu.
    m_btnBarFilter->setMinimumWidth(m_btnBarFilter->sizeHint().width());
    m_btnBar->setIconSize(QSize(16, 16));
    lblLookIn->setBuddy(m_drvSel);
    lblType->setBuddy(m_lstFilters);
    m_chkAllFiles = addControl(new QCheckBox(this), QStringLiteral("chkAllFiles"));
    m_chkSubFolders = addControl(new QCheckBox(this), QStringLiteral("chkSubFolders"));
    // A check box sends no signal for the state it starts in, so the starting state of this option
    // is set by hand.
    m_chkSubFolders->setEnabled(false);
    auto* cmdOpen = addControl(new QPushButton(this), QStringLiteral("cmdOpen"));
    cmdOpen->setDefault(true);
    auto* cmdCancel = addControl(new QPushButton(this), QStringLiteral("cmdCancel"));
    m_txtPfad = addControl(new QLineEdit(this), QStringLiteral("txtPfad"));
    // The field is added to no layout below, so it takes up no room in the dialog.
    m_txtPfad->hide();
    // Open and Cancel are connected here and not in wireControls() because their pointers are
    // local to this method.
    connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });

    auto* top = new QHBoxLayout;
    top->addWidget(lblLookIn);
    top->addWidget(m_drvSel, 1);
    top->addWidget(m_btnBar);
    auto* side = new QVBoxLayout;
    side->addWidget(lblType);
    side->addWidget(m_lstFilters, 1);
    side->addWidget(m_btnBarFilter);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_lstFiles, 1);
    middle->addLayout(side);
    auto* options = new QGridLayout;
    options->addWidget(m_chkAllFiles, 0, 0);
    options->addWidget(cmdOpen, 0, 2);
    options->addWidget(m_chkSubFolders, 1, 0);
    options->addWidget(cmdCancel, 1, 2);
    // Column 1 holds no widget and takes all the spare width, which keeps the options at the left
    // and the buttons at the right.
    options->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(lblSelected);
    layout->addWidget(m_txtFiles);
    layout->addLayout(options);
    // Comes last because it reaches for the controls and the toolbar actions made above.
    wireControls();
}

void FrmOpen::wireControls()
{
    // activated is sent for a choice by the user only, so filling the box or setting its index in
    // code does not call DrvSel_Click().
    connect(m_drvSel, &QComboBox::activated, this, [this](int index) { DrvSel_Click(index); });
    connect(m_btnBar->actions().front(), &QAction::triggered, this, [this] { folderUp(); });
    for (QAction* button : m_btnBarFilter->actions()) {
        const QString key = button->property("key").toString();
        connect(button, &QAction::triggered, this, [this, key] { BtnBarFilter_Click(key); });
    }
    // itemChanged is sent for every change to an item's data, also one made in code, and not just
    // for a click on its check box.
    connect(m_lstFilters, &QListWidget::itemChanged, this,
        [this](QListWidgetItem* item) { lstFilters_ItemCheck(item); });
    connect(m_lstFilters, &QListWidget::currentRowChanged, this, [this] { updateFilterButtons(); });
    connect(m_lstFiles, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem* item) { lstFiles_DblClick(item); });
    connect(m_lstFiles, &QListWidget::itemSelectionChanged, this, [this] { rebuildSelection(); });
    connect(m_chkAllFiles, &QCheckBox::toggled, this, [this] { chkAllFiles_Click(); });
    // Events sent to the list itself pass through eventFilter() first. Mouse events go to the
    // list's viewport and so do not come this way.
    m_lstFiles->installEventFilter(this);
}

} // namespace kalvo
