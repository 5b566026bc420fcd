// The controls of the options dialog: five tabs, each with its frame, and the buttons.

#include "app/ui/frmOptions.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/ui/help_file.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/ui/palette_change.h"
#include "platform/ui/palette_ink.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// The box has no text or picture, only a background that updateColorSample sets through the
// palette. It must fill its background for that colour to show, and needs a fixed size because an
// empty label has next to none.
QLabel* colourBox(QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setFrameShape(QFrame::Box);
    box->setAutoFillBackground(true);
    // A twip is 1/1440 inch, so at 96 dpi this is 57 by 21 pixels.
    box->setFixedSize(twipsToPixels(855), twipsToPixels(315));
    return box;
}

// The desktop theme's icon is preferred and the style's own icon stands in when the theme has
// none. A key not tested for here gets the cancel icon, which is how cmdCancel comes by its own.
QIcon filterButtonIcon(const QString& key)
{
    const QStyle* style = QApplication::style();
    if (key == u"cmdFilterAdd")
        return QIcon::fromTheme(
            QStringLiteral("list-add"), style->standardIcon(QStyle::SP_FileDialogNewFolder));
    if (key == u"cmdFilterEdit")
        return QIcon::fromTheme(
            QStringLiteral("document-edit"), style->standardIcon(QStyle::SP_FileDialogDetailedView));
    if (key == u"cmdFilterDelete")
        return QIcon::fromTheme(QStringLiteral("list-remove"), style->standardIcon(QStyle::SP_TrashIcon));
    if (key == u"cmdtxt2lst")
        return QIcon::fromTheme(QStringLiteral("go-down"), style->standardIcon(QStyle::SP_ArrowDown));
    if (key == u"cmdlst2txt")
        return QIcon::fromTheme(QStringLiteral("go-up"), style->standardIcon(QStyle::SP_ArrowUp));
    if (key == u"cmdOK")
        return style->standardIcon(QStyle::SP_DialogOkButton);
    return style->standardIcon(QStyle::SP_DialogCancelButton);
}

} // namespace

// Makes one toolbar and files it in m_tbFilter under `index`, which must be 1 to 4. The caller
// places it in a layout.
QToolBar* frmOptions::filterToolBar(int index, std::initializer_list<const char*> keys)
{
    auto* bar = addControl(new QToolBar(this), QStringLiteral("TBFilter"), index);
    bar->setIconSize(QSize(16, 16));
    for (const char* name : keys) {
        const QString key = QString::fromLatin1(name);
        QAction* button = bar->addAction(filterButtonIcon(key), QString());
        button->setObjectName(key);
        // wireControls finds the handler by this property, and the enabling code tests it too, so
        // a new key also needs an entry in the table there.
        button->setProperty("key", key);
    }
    m_tbFilter[static_cast<std::size_t>(index)] = bar;
    return bar;
}

QWidget* frmOptions::buildGeneralTab()
{
    // The frames are numbered from 1 and the pages of the stack from 0: Frame1 number 1 is page 0.
    auto* frame = addControl(new QFrame(this), QStringLiteral("Frame1"), 1);
    auto* lblLng = addControl(new QLabel(frame), QStringLiteral("lblLng"));
    m_cmbLngSel = addControl(new QComboBox(frame), QStringLiteral("cmbLngSel"));
    m_cmbLngSel->setMinimumWidth(twipsToPixels(2800));
    // The access key in the label's caption moves the focus to the list, as a list has no caption
    // of its own.
    lblLng->setBuddy(m_cmbLngSel);
    m_picLng = addControl(new QLabel(frame), QStringLiteral("picLng"));
    // The fixed size keeps the row steady when another language brings another flag.
    m_picLng->setFixedSize(26, 18);
    m_chkExperts = addControl(new QCheckBox(frame), QStringLiteral("chkExperts"));
    m_chkSaveSettings = addControl(new QCheckBox(frame), QStringLiteral("chkSaveSettings"));
    m_chkProtocolRen = addControl(new QCheckBox(frame), QStringLiteral("chkProtocolRen"));
    m_chkCheckExistence = addControl(new QCheckBox(frame), QStringLiteral("chkCheckExistence"));

    auto* language = new QHBoxLayout;
    language->addWidget(m_cmbLngSel, 1);
    language->addWidget(m_picLng);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(lblLng);
    layout->addLayout(language);
    layout->addSpacing(8);
    for (QWidget* box : {m_chkExperts, m_chkSaveSettings, m_chkProtocolRen, m_chkCheckExistence})
        layout->addWidget(box);
    // Takes up the spare height so that the controls stay together at the top.
    layout->addStretch(1);
    return frame;
}

// The list is left empty here; translating the dialog fills in the questions, and cmbLngSel_Click
// then gives them their check marks.
QWidget* frmOptions::buildSecQuestTab()
{
    auto* frame = addControl(new QFrame(this), QStringLiteral("Frame1"), 2);
    m_lstSecQuest = addControl(new QListWidget(frame), QStringLiteral("lstSecQuest"));
    auto* lblAttention = addControl(new QLabel(frame), QStringLiteral("lblAttention"));
    // The tag joins a key and a section of the language file with "|", the same pair that
    // chkExperts_Click uses for the title of its warning.
    setControlTag(lblAttention, QStringLiteral("msgCapAttention|Messages"));
    QFont bold = lblAttention->font();
    bold.setBold(true);
    lblAttention->setFont(bold);
    // The warning's red is made darker on a light window and lighter on a dark one, as far as
    // it takes to read there; the label stands on the dialog's own background.
    const auto colourWarning = [this, lblAttention] {
        // Reads the dialog's palette, not the label's, because the dialog's background is what
        // lies behind the text.
        const QColor ink = readableInk(Qt::red, {palette().color(QPalette::Window)});
        lblAttention->setStyleSheet(QStringLiteral("color: %1").arg(ink.name()));
    };
    // The first colouring has to be done by hand; the line below only repeats it when the palette
    // changes later.
    colourWarning();
    whenPaletteChanges(this, colourWarning);
    auto* lblMsg1 = addControl(new QLabel(frame), QStringLiteral("lblMsg1"));
    lblMsg1->setWordWrap(true);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(m_lstSecQuest, 1);
    layout->addWidget(lblAttention);
    layout->addWidget(lblMsg1);
    return frame;
}

// Builds the page for one filter: its name, a field for a single pattern, and the list of
// patterns, with buttons that move a pattern between field and list.
QWidget* frmOptions::buildFilterEditor()
{
    m_frame2 = addControl(new QFrame(this), QStringLiteral("Frame2"));
    auto* lblFilterName = addControl(new QLabel(m_frame2), QStringLiteral("lblFilterName"));
    m_txtFilterName = addControl(new QLineEdit(m_frame2), QStringLiteral("txtFilterName"));
    auto* lblFilter = addControl(new QLabel(m_frame2), QStringLiteral("lblFilter"));
    m_txtFilterEdit = addControl(new QLineEdit(m_frame2), QStringLiteral("txtFilterEdit"));
    m_lstFilters = addControl(new QListWidget(m_frame2), QStringLiteral("lstFilters"));
    lblFilterName->setBuddy(m_txtFilterName);
    lblFilter->setBuddy(m_txtFilterEdit);
    // These three calls must come before the layout below, which takes the toolbars from
    // m_tbFilter.
    filterToolBar(2, {"cmdtxt2lst"});
    filterToolBar(3, {"cmdlst2txt"});
    filterToolBar(4, {"cmdOK", "cmdCancel"});

    auto* pattern = new QHBoxLayout;
    pattern->addWidget(m_txtFilterEdit, 1);
    // The toolbars were created as children of the dialog; adding them to a layout of this frame
    // makes them its children, so they show and hide with the page.
    pattern->addWidget(m_tbFilter[2]);
    pattern->addWidget(m_tbFilter[3]);
    auto* layout = new QGridLayout(m_frame2);
    layout->addWidget(lblFilterName, 0, 0);
    layout->addWidget(m_txtFilterName, 0, 1);
    layout->addWidget(lblFilter, 1, 0);
    layout->addLayout(pattern, 1, 1);
    layout->addWidget(m_lstFilters, 2, 1);
    layout->addWidget(m_tbFilter[4], 3, 1, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    return m_frame2;
}

QWidget* frmOptions::buildFiltersTab()
{
    auto* frame = addControl(new QFrame(this), QStringLiteral("Frame1"), 3);
    m_cmbFilters = addControl(new QComboBox(frame), QStringLiteral("cmbFilters"));
    // refreshFilters uses this toolbar without a null test, so it has to exist before the filters
    // are loaded.
    filterToolBar(1, {"cmdFilterAdd", "cmdFilterEdit", "cmdFilterDelete"});
    auto* row = new QHBoxLayout;
    row->addWidget(m_cmbFilters, 1);
    row->addWidget(m_tbFilter[1]);
    auto* layout = new QVBoxLayout(frame);
    layout->addLayout(row);
    layout->addStretch(1);
    return frame;
}

QWidget* frmOptions::buildOpenTab()
{
    auto* frame = addControl(new QFrame(this), QStringLiteral("Frame1"), 4);
    m_optStandard = addControl(new QRadioButton(frame), QStringLiteral("optStandard"));
    // The two choices borrow the captions of the main window's menu entries, so both places name
    // them alike.
    setControlTag(m_optStandard, QStringLiteral("MnuOpenFile1|FrmMain"));
    m_optPower = addControl(new QRadioButton(frame), QStringLiteral("optPower"));
    setControlTag(m_optPower, QStringLiteral("MnuOpenFile2|FrmMain"));
    // Lets only one of the two be selected at a time; cmdOK_Click therefore asks m_optStandard
    // alone and takes the other for granted.
    auto* group = new QButtonGroup(frame);
    group->addButton(m_optStandard);
    group->addButton(m_optPower);
    m_chkShowHidden = addControl(new QCheckBox(frame), QStringLiteral("chkShowHidden"));
    m_chkLoadEXIF = addControl(new QCheckBox(frame), QStringLiteral("chkLoadEXIF"));
    auto* layout = new QVBoxLayout(frame);
    for (QWidget* control : std::initializer_list<QWidget*> {m_optStandard, m_optPower})
        layout->addWidget(control);
    layout->addSpacing(8);
    layout->addWidget(m_chkShowHidden);
    layout->addWidget(m_chkLoadEXIF);
    layout->addStretch(1);
    return frame;
}

// Lays out one row for each colour, then the sample and the reset button. Index 1 is the
// background and 2 the text, as in m_colors, while the grid rows start at 0.
QWidget* frmOptions::buildDialogsTab()
{
    auto* frame = addControl(new QFrame(this), QStringLiteral("Frame1"), 5);
    auto* layout = new QGridLayout(frame);
    int row = 0;
    for (const auto& [index, label] : {std::pair {1, "lblBackColor"}, std::pair {2, "lblForeColor"}}) {
        auto* caption = addControl(new QLabel(frame), QString::fromLatin1(label));
        m_picColor[static_cast<std::size_t>(index)]
            = addControl(colourBox(frame), QStringLiteral("picColor"), index);
        auto* choose = addControl(new QPushButton(frame), QStringLiteral("cmdSelColor"), index);
        // Both buttons show at once, so the second takes a caption of its own with another
        // access key.
        if (index == 2)
            setControlTag(choose, QStringLiteral("cmdSelForeColor"));
        caption->setBuddy(choose);
        // A plain copy for the lambda, which cannot capture the structured binding with each
        // compiler.
        const int which = index;
        connect(choose, &QPushButton::clicked, this, [this, which] { cmdSelColor_Click(which); });
        layout->addWidget(caption, row, 0);
        layout->addWidget(m_picColor[static_cast<std::size_t>(index)], row, 1);
        layout->addWidget(choose, row, 2);
        ++row;
    }
    m_picColorTest = addControl(new QLabel(frame), QStringLiteral("picColorTest"));
    m_picColorTest->setAutoFillBackground(true);
    m_picColorTest->setFrameShape(QFrame::Box);
    m_picColorTest->setMinimumHeight(twipsToPixels(600));
    // The label is a child of the sample box, so the chosen text colour is seen on the chosen
    // background.
    m_lblColorTest = addControl(new QLabel(m_picColorTest), QStringLiteral("lblColorTest"));
    auto* sample = new QHBoxLayout(m_picColorTest);
    sample->addWidget(m_lblColorTest, 0, Qt::AlignCenter);
    auto* cmdReset = addControl(new QPushButton(frame), QStringLiteral("cmdReset"));
    connect(cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
    // `row` is 2 after the loop: the sample spans the three columns of row 2, the reset button
    // stands in row 3, and the empty row 4 takes the spare height.
    layout->addWidget(m_picColorTest, row, 0, 1, 3);
    layout->addWidget(cmdReset, row + 1, 2);
    layout->setRowStretch(row + 2, 1);
    layout->setColumnStretch(0, 1);
    return frame;
}

// Builds the tabs, the pages and the buttons, and connects the signals at the end. The constructor
// calls it once.
void frmOptions::buildControls()
{
    m_tabStrip = addControl(new QTabBar(this), QStringLiteral("TabStrip1"));
    for (const char* key : {"tabGeneral", "tabSecQuest", "tabFilters", "tabOpen", "tabDialogs"}) {
        const int tab = m_tabStrip->addTab(QString::fromLatin1(key));
        // The key is kept as data because the visible text, which starts as the same key, gives
        // way to a translated caption.
        m_tabStrip->setTabData(tab, QString::fromLatin1(key));
    }
    m_frames = new QStackedWidget(this);
    // The order counts: a braced list is evaluated from left to right, and the pages must match
    // the tabs above. The filter editor comes last, as page 5, which is the value of EditorFrame.
    for (QWidget* frame : {buildGeneralTab(), buildSecQuestTab(), buildFiltersTab(), buildOpenTab(),
             buildDialogsTab(), buildFilterEditor()})
        m_frames->addWidget(frame);

    auto* cmdOk = addControl(new QPushButton(this), QStringLiteral("cmdOk"));
    // Enter presses OK unless another button takes it.
    cmdOk->setDefault(true);
    auto* cmdCancel = addControl(new QPushButton(this), QStringLiteral("cmdCancel"));
    m_cmdHelp = addControl(new QPushButton(this), QStringLiteral("cmdHelp"));
    setGraphicalButton(m_cmdHelp, true);
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // The form's name serves as the help topic; Escape and F1 arrive here too, through a click on
    // the button.
    connect(m_cmdHelp, &QPushButton::clicked, this, [this] { showHelpTopic(formName()); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdHelp);
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabStrip);
    layout->addWidget(m_frames, 1);
    layout->addLayout(buttons);
    // Must stay last. The pointers it connects have to exist, and adding the first tab above
    // already raises `currentChanged`, whose handler needs m_frames.
    wireControls();
}

} // namespace kalvo
