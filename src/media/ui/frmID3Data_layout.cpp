// The controls of the tag editor and their layout.
#include "media/ui/frmID3Data.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/language.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/units.h"

namespace kalvo {

namespace {

constexpr int WindowWidthTwips = 10608;
constexpr int MaxFieldMenuEntries = 1000;

// A narrow button, never narrower than its text needs in the active style.
void setNarrow(QPushButton* button, int twips)
{
    // The width in twips is a wish, the minimum size hint the floor: where the style needs 34
    // pixels for the text and the twips give 27, the button becomes 34 wide.
    button->setFixedWidth(std::max(twipsToPixels(twips), button->minimumSizeHint().width()));
}

// Takes the icon from the desktop's icon theme and falls back to the style's standard picture
// where the theme has none, so a button does not end up without an icon on systems without themes.
QIcon picture(const char* theme, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(theme), qApp->style()->standardIcon(fallback));
}

} // namespace

// Builds the whole window from the frame builders. The ID3v1 frame has to be built before the
// ID3v2 frame, because addSelectButton() numbers the "..." buttons in the order they are created
// and fieldOfButton() relies on those numbers.
void frmID3Data::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    // The window follows the size hint of its layout and the user cannot resize it, so hiding or
    // relabelling controls changes its size by itself.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(buildFileFrame());
    auto* frames = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(buildTagFrame(1));
    auto* prompts = new QVBoxLayout;
    // The indexes run from 1, as in m_tags, so slot 0 of m_optPrompt stays null and must not be
    // used.
    for (int i = 1; i <= 2; ++i) {
        m_optPrompt[i] = addControl(new QRadioButton(this), "optPrompt", i);
        setControlTag(m_optPrompt[i], QStringLiteral("optPrompt%1").arg(i));
        prompts->addWidget(m_optPrompt[i]);
    }
    // The buttons share one parent and so exclude each other. With the first one checked,
    // cmdApplyClick() shows the files one at a time; the second one makes it call
    // runAutomatically().
    m_optPrompt[1]->setChecked(true);
    left->addLayout(prompts);
    left->addWidget(buildInfoFrame());
    left->addStretch();
    auto* copy = new QVBoxLayout;
    copy->addStretch();
    for (int i = 1; i <= 2; ++i) {
        // The arrows follow the placement of the frames: button 1 points right from the ID3v1
        // frame to the ID3v2 frame, button 2 points back.
        m_tags[i].copy = addControl(
            new QPushButton(i == 1 ? QStringLiteral(">") : QStringLiteral("<"), this), "cmdCopyData", i);
        setNarrow(m_tags[i].copy, 400);
        copy->addWidget(m_tags[i].copy);
    }
    copy->addStretch();
    frames->addLayout(left, 1);
    frames->addLayout(copy);
    frames->addWidget(buildTagFrame(2), 1, Qt::AlignTop);
    layout->addLayout(frames);
    layout->addLayout(buildButtons());
    setMinimumWidth(twipsToPixels(WindowWidthTwips));
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // One second per tick. The timer is only prepared here and not started.
    m_timer->setInterval(1000);
    buildPopupMenu();
}

QGroupBox* frmID3Data::buildFileFrame()
{
    m_frameCurrentFile = addControl(new QGroupBox(this), "frameCurrentFile");
    auto* row = new QHBoxLayout(m_frameCurrentFile);
    m_cmdFileBack = addControl(new QPushButton(QStringLiteral("<"), m_frameCurrentFile), "cmdFileBack");
    m_txtFile = addControl(new QLineEdit(m_frameCurrentFile), "txtFile");
    m_txtFile->setReadOnly(true);
    m_cmdFileNext = addControl(new QPushButton(QStringLiteral(">"), m_frameCurrentFile), "cmdFileNext");
    for (QPushButton* button : {m_cmdFileBack, m_cmdFileNext})
        setNarrow(button, 400);
    row->addWidget(m_cmdFileBack);
    // The file name takes all the width that the two narrow buttons leave.
    row->addWidget(m_txtFile, 1);
    row->addWidget(m_cmdFileNext);
    return m_frameCurrentFile;
}

// Puts a caption in column 0 and a text box in column 1 of the given row. The frame of the tag
// must exist already, since both become its children. Column 2 stays free for a "..." button, and
// moving on to the next row is left to the caller.
QLineEdit* frmID3Data::addField(QGridLayout* grid, int row, int index, const char* name, const char* label)
{
    TagFields& tag = m_tags[index];
    auto* caption = addControl(new QLabel(tag.frame), label, index);
    auto* field = addControl(new QLineEdit(tag.frame), name, index);
    // Events of the box pass through eventFilter() of this window before the box sees them.
    field->installEventFilter(this);
    caption->setBuddy(field);
    grid->addWidget(caption, row, 0);
    grid->addWidget(field, row, 1);
    tag.labels.push_back(caption);
    return field;
}

void frmID3Data::addSelectButton(QGridLayout* grid, int row, QWidget* field)
{
    // The number counts on across both frames. The ID3v1 frame makes six buttons, 1 to 5 for track
    // to year and 6 for the comment, so the track button of the ID3v2 frame finds 6 + 0 buttons
    // and becomes number 7.
    const int number = int(m_tags[1].selectButtons.size() + m_tags[2].selectButtons.size()) + 1;
    // The frame is derived from the number alone, so this limit must match the count of buttons in
    // the ID3v1 frame. A seventh button there would land in the ID3v2 frame and shift the numbers
    // after it.
    const int index = number <= 6 ? 1 : 2;
    auto* button
        = addControl(new QPushButton(QStringLiteral("..."), m_tags[index].frame), "cmdSelectEntry", number);
    setNarrow(button, 330);
    // A click leaves the focus where it was, so the menu cannot use the focused box as its target.
    // The button's number is handed to showFieldMenu() instead.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, number] { showFieldMenu(number); });
    m_tags[index].selectButtons.push_back(button);
    grid->addWidget(button, row, 2);
    Q_UNUSED(field);
}

// Fills one frame from top to bottom with a running row counter. The order of the calls matters
// beyond the look: it gives the "..." buttons their numbers, which must agree with the table in
// fieldOfButton().
QGroupBox* frmID3Data::buildTagFrame(int index)
{
    TagFields& tag = m_tags[index];
    tag.frame = addControl(new QGroupBox(this), index == 1 ? "frameID3v1" : "frameID3v2");
    auto* grid = new QGridLayout(tag.frame);
    grid->setColumnStretch(1, 1);
    tag.check = addControl(new QCheckBox(tag.frame), index == 1 ? "chkID3v1" : "chkID3v2");
    // The check box spans the caption, field and button columns, so the fields start at row 1.
    grid->addWidget(tag.check, 0, 0, 1, 3);
    int row = 1;
    // Creates a field with its button, stores it in the given member and moves to the next row.
    auto field = [&](QLineEdit*& member, const char* name, const char* label, bool select) {
        member = addField(grid, row, index, name, label);
        if (select)
            addSelectButton(grid, row, member);
        ++row;
    };
    field(tag.track, "txtTrack", "lblTrack", true);
    field(tag.artist, "txtArtist", "lblArtist", true);
    field(tag.title, "txtSongTitle", "lblSongTitle", true);
    field(tag.album, "txtAlbum", "lblAlbum", true);
    field(tag.year, "txtYear", "lblYear", true);
    auto* genreLabel = addControl(new QLabel(tag.frame), "lblGenre", index);
    tag.genre = addControl(new QComboBox(tag.frame), "cmbGenre", index);
    genreLabel->setBuddy(tag.genre);
    tag.labels.push_back(genreLabel);
    grid->addWidget(genreLabel, row, 0);
    // The genre is a list and gets no "..." button. It therefore takes no number, and the comment
    // button directly follows the year button.
    grid->addWidget(tag.genre, row++, 1);
    auto* commentLabel = addControl(new QLabel(tag.frame), "lblComment", index);
    tag.labels.push_back(commentLabel);
    // The two comments are different widget types, which is why TagFields keeps a plain QWidget
    // pointer. Code that reads or writes a comment has to cast it, as putText() does.
    if (index == 1) {
        tag.comment = addControl(new QLineEdit(tag.frame), "txtComment", index);
    } else {
        auto* comment = addControl(new QPlainTextEdit(tag.frame), "txtComment", index);
        comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab moves on to the next field instead of being typed into the comment.
        comment->setTabChangesFocus(true);
        comment->setFixedHeight(twipsToPixels(900));
        tag.comment = comment;
    }
    tag.comment->installEventFilter(this);
    commentLabel->setBuddy(tag.comment);
    grid->addWidget(commentLabel, row, 0, Qt::AlignTop);
    grid->addWidget(tag.comment, row, 1);
    addSelectButton(grid, row++, tag.comment);
    // These fields exist for index 2 only; their pointers stay null in the ID3v1 set. Their
    // buttons are numbers 13 to 17, with the original artist before the original album.
    if (index == 2) {
        field(tag.composer, "txtComposer", "lblComposer", true);
        field(tag.lyricist, "txtLyricist", "lblLyricist", true);
        field(tag.orgArtist, "txtOrgArtist", "lblOrgArtist", true);
        field(tag.orgAlbum, "txtOrgAlbum", "lblOrgAlbum", true);
        tag.copyright = addField(grid, row, index, "txtCopyright", "lblCopyright");
        m_lblCopyright1 = addControl(new QLabel(QStringLiteral("\u00A9"), tag.frame), "lblCopyright1");
        QFont bold = m_lblCopyright1->font();
        bold.setBold(true);
        m_lblCopyright1->setFont(bold);
        auto* copyrightRow = new QHBoxLayout;
        // addField() has already placed the box in the grid, so it is taken out before the row
        // layout gets it. This removes only the layout item; the box remains a child of the frame.
        grid->removeWidget(tag.copyright);
        copyrightRow->addWidget(m_lblCopyright1);
        copyrightRow->addWidget(tag.copyright, 1);
        grid->addLayout(copyrightRow, row, 1);
        addSelectButton(grid, row++, tag.copyright);
    }
    return tag.frame;
}

QGroupBox* frmID3Data::buildInfoFrame()
{
    m_frameAdditionalInfo = addControl(new QGroupBox(this), "frameAdditionalInfo");
    auto* box = new QVBoxLayout(m_frameAdditionalInfo);
    m_txtAdditionalInfo = addControl(new QPlainTextEdit(m_frameAdditionalInfo), "txtAdditionalInfo");
    m_txtAdditionalInfo->setReadOnly(true);
    // Long lines scroll sideways instead of wrapping, which keeps columns aligned in the
    // fixed-width font.
    m_txtAdditionalInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(9);
    m_txtAdditionalInfo->setFont(fixed);
    // Room for the usual lines; a longer channel text scrolls.
    const QFontMetrics metrics(fixed);
    // Wide enough for 46 digits, plus 16 pixels for the surroundings of the text.
    m_txtAdditionalInfo->setMinimumWidth(metrics.horizontalAdvance(QString(46, u'0')) + 16);
    // Eight lines of text plus a margin. The height of the horizontal scroll bar is added so that
    // the bar does not cover the last line when it appears.
    m_txtAdditionalInfo->setFixedHeight(
        metrics.lineSpacing() * 8 + 12 + m_txtAdditionalInfo->horizontalScrollBar()->sizeHint().height());
    box->addWidget(m_txtAdditionalInfo);
    return m_frameAdditionalInfo;
}

QLayout* frmID3Data::buildButtons()
{
    auto* row = new QHBoxLayout;
    m_cmdApply = addControl(new QPushButton(this), "cmdApply");
    m_cmdUpdate = addControl(new QPushButton(this), "cmdUpdate");
    m_cmdUpdate->setIcon(picture("document-save", QStyle::SP_DialogSaveButton));
    m_cmdRefresh = addControl(new QPushButton(this), "cmdRefresh");
    m_cmdRefresh->setIcon(picture("view-refresh", QStyle::SP_BrowserReload));
    m_cmdSettings = addControl(new QPushButton(this), "cmdSettings");
    m_cmdSettings->setIcon(picture("preferences-system", QStyle::SP_ComputerIcon));
    for (QPushButton* button : {m_cmdUpdate, m_cmdRefresh, m_cmdSettings})
        setControlTag(button, QStringLiteral("frmID3Data"));
    m_cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    m_cmdHelp = addControl(new QPushButton(this), "cmdHelp");
    for (QPushButton* button : {m_cmdApply, m_cmdUpdate, m_cmdRefresh, m_cmdSettings})
        row->addWidget(button);
    row->addStretch();
    row->addWidget(m_cmdCancel);
    row->addWidget(m_cmdHelp);
    // Saving and refreshing start out disabled, as no file has been loaded while the controls are
    // being built.
    m_cmdUpdate->setEnabled(false);
    m_cmdRefresh->setEnabled(false);
    return row;
}

// Builds the menu shared by all "..." buttons. The entries do not know their field: they act
// through m_selectButton, which showFieldMenu() sets before the menu opens.
void frmID3Data::buildPopupMenu()
{
    m_mnuPopup1 = new QMenu(this);
    m_mnuPopup1->setObjectName(QStringLiteral("mnuPopup1"));
    auto item = [this](QMenu* menu, const char* name, int index = -1) {
        auto* action = new QAction(menu);
        menu->addAction(action);
        addControl(action, name, index);
        return action;
    };
    // The markers are fetched when the entry is chosen, not when the menu is built, so they follow
    // the language texts in force at that moment.
    connect(item(m_mnuPopup1, "mnuKeep"), &QAction::triggered, this,
        [this] { setSelectedField(markers().keep); });
    connect(item(m_mnuPopup1, "mnuDelete"), &QAction::triggered, this,
        [this] { setSelectedField(markers().remove); });
    m_mnuPopup1->addSeparator();
    connect(item(m_mnuPopup1, "mnuNamePart"), &QAction::triggered, this, [this] { openNamePartPicker(); });
    QMenu* tags = m_mnuPopup1->addMenu(QString());
    addControl(tags->menuAction(), "mnuID3Data");
    int n = 0;
    // The keys are probed one by one up to the limit and gaps are skipped. The counter n grows
    // only for entries found, so the items are numbered without gaps even where the keys are not.
    for (int key = 1; key <= MaxFieldMenuEntries; ++key) {
        const QString value
            = getLngText(QStringLiteral("ComboBoxes"), QStringLiteral("cmbMP3Tag-%1").arg(key));
        if (value.isEmpty())
            continue;
        // A value without "|" serves as both placeholder and caption.
        const qsizetype bar = value.indexOf(u'|');
        QAction* entry = item(tags, "mnuID3DataItem", ++n);
        // The part before the bar is what goes into the field, the part after it is what the menu
        // shows. With "<Artist>|Performer" the bar is at 8, so the tag becomes "<Artist>" and the
        // caption "Performer".
        setControlTag(entry, bar < 0 ? value : value.left(bar));
        entry->setText(bar < 0 ? value : value.mid(bar + 1));
        entry->setProperty("fixedCaption", true);
        connect(entry, &QAction::triggered, this, [this, entry] { setSelectedField(controlTag(entry)); });
    }
    // Without entries the submenu is greyed out, so it cannot open empty.
    tags->menuAction()->setEnabled(n > 0);
    m_mnuPopup1->addSeparator();
    QMenu* capitalization = m_mnuPopup1->addMenu(QString());
    addControl(capitalization->menuAction(), "mnuCapitalizationMain");
    static const char* const codes[] = {"1C", "WC", "UC", "LC", "SC"};
    for (int k = 1; k <= 5; ++k) {
        const QString code = QString::fromLatin1(codes[k - 1]);
        QAction* entry = item(capitalization, "mnuCapitalization", k);
        entry->setText(code);
        // Both %1 take the same code, so "WC" gives "<WC><Original></WC>". The code is captured by
        // value because the loop variable is gone when the entry is chosen.
        connect(entry, &QAction::triggered, this,
            [this, code] { setSelectedField(QStringLiteral("<%1><Original></%1>").arg(code)); });
    }
}

} // namespace kalvo
