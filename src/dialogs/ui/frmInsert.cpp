/*
 * Collects what to insert and where into one InsertRequest and runs it over the file list. Two
 * groups of five radio buttons, numbered from 1, steer everything: whatChosen and whereChosen
 * enable the controls that belong to an option, and piece and readControls interpret the same
 * numbers. Hidden controls hold the field placeholders, the date format and its type, while
 * visible ones show their readable form. The lists must be filled by prepareDialog before input is
 * read; after that checkInput refuses missing input, readControls fills m_request, and callEngine
 * passes it on.
 */
#include "dialogs/ui/frmInsert.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/language.h"
#include "app/ui/control_helpers.h"
#include "controls/ui/NameTextBox.h"
#include "controls/ui/NumberBox.h"
#include "core/IntCharMarker.h"
#include "dialogs/ActionContext.h"
#include "dialogs/action_values.h"
#include "dialogs/ui/detail/DialogParts.h"
#include "dialogs/ui/frmDateTimeFormat.h"
#include "dialogs/ui/frmPos.h"
#include "engine/date_format.h"
#include "platform/DateValue.h"
#include "platform/ui/ControlRegistry.h"

namespace kalvo {

namespace {

ActionTraits insertTraits()
{
    ActionTraits traits;
    traits.actionNumber = 7;
    traits.settingsSection = QStringLiteral("frmInsert");
    traits.restoreAt = RestoreAt::FirstActivation;
    return traits;
}

// Fills two lists in step: row i of keys holds the placeholder for the description in row i of
// shown. piece relies on this when it uses the index of the visible list to read the hidden one,
// so neither list may be sorted or changed alone. Clearing both first lets the lists be filled
// again without duplicates.
void fillFields(QComboBox* shown, QComboBox* keys, const QList<FieldEntry>& entries)
{
    shown->clear();
    keys->clear();
    for (const FieldEntry& entry : entries) {
        shown->addItem(entry.description);
        keys->addItem(entry.placeholder);
    }
    // An empty list leaves nothing chosen.
    shown->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

} // namespace

frmInsert::frmInsert()
    : ActionDialog(QStringLiteral("frmInsert"), insertTraits())
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildWhatFrame());
    layout->addWidget(buildWhereFrame());
    layout->addLayout(createStandardButtons());
}

QWidget* frmInsert::buildWhatFrame()
{
    auto* frame = addControl(new QGroupBox(this), "fraWhat");
    const char* tags[]
        = {"opttxt2insert", "optInsertPath", "optInsertEXIF", "optInsertMP3", "optInsertDateTime"};
    // The order of the tags fixes the option numbers: text is 1, path 2, EXIF 3, MP3 4 and date 5.
    // whatChosen, checkInput and piece test these numbers, so a reordered tag would attach a
    // caption to the wrong behaviour.
    for (int i = 0; i < 5; ++i) {
        m_opt2[std::size_t(i)] = addControl(new QRadioButton(frame), "opt2", i + 1);
        setControlTag(m_opt2[std::size_t(i)], QString::fromLatin1(tags[i]));
    }
    m_txtIns = addControl(new NameTextBox(NameFilter::Placeholders, frame), "txtIns");
    m_cmdSelectEntry = detail::createPlaceholderMenu(*this, frame, m_txtIns);
    m_cmbEXIF = addControl(new QComboBox(frame), "cmbEXIF");
    m_cmbEXIFKey = addControl(new QComboBox(frame), "cmbEXIFKey");
    m_cmbMP3Tag = addControl(new QComboBox(frame), "cmbMP3Tag");
    m_cmbMP3TagKey = addControl(new QComboBox(frame), "cmbMP3TagKey");
    m_cmbSource = addControl(new QComboBox(frame), "cmbSource");
    setControlTag(m_cmbSource, QStringLiteral("cmbSource|frmDateTime"));
    m_txtFormat = addControl(new QLineEdit(frame), "txtFormat");
    m_cmbType = addControl(new QComboBox(frame), "cmbType");
    m_txtFormatPreview = addControl(new QLineEdit(frame), "txtFormatPreview");
    m_txtFormatPreview->setReadOnly(true);
    m_cmdSelFormat = addControl(new QPushButton(frame), "cmdSelFormat");
    setControlTag(m_cmdSelFormat, QStringLiteral("cmdSelFormat|Buttons"));
    m_cmdSelFormat->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    setGraphicalButton(m_cmdSelFormat, true);
    // These four only hold values and are not placed in the grid below; left visible, they would
    // lie over the other controls in the corner of the frame.
    for (QWidget* hidden : {static_cast<QWidget*>(m_cmbEXIFKey), static_cast<QWidget*>(m_cmbMP3TagKey),
             static_cast<QWidget*>(m_txtFormat), static_cast<QWidget*>(m_cmbType)})
        hidden->setVisible(false);
    // textChanged also fires when code sets the text, which textEdited would not do; the hidden
    // box is changed by code, so the preview depends on this signal.
    connect(m_txtFormat, &QLineEdit::textChanged, this, [this] { showFormatPreview(); });
    connect(m_cmdSelFormat, &QPushButton::clicked, this, [this] { cmdSelFormatClick(); });
    m_what = detail::groupOptions(this, {m_opt2[0], m_opt2[1], m_opt2[2], m_opt2[3], m_opt2[4]},
        [this](int option) { whatChosen(option); });

    auto* grid = new QGridLayout(frame);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(m_txtIns, 1);
    textRow->addWidget(m_cmdSelectEntry);
    grid->addWidget(m_opt2[0], 0, 0);
    grid->addLayout(textRow, 0, 1);
    grid->addWidget(m_opt2[1], 1, 0, 1, 2);
    grid->addWidget(m_opt2[2], 2, 0);
    grid->addWidget(m_cmbEXIF, 2, 1);
    grid->addWidget(m_opt2[3], 3, 0);
    grid->addWidget(m_cmbMP3Tag, 3, 1);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(m_cmbSource);
    dateRow->addWidget(m_txtFormatPreview, 1);
    dateRow->addWidget(m_cmdSelFormat);
    grid->addWidget(m_opt2[4], 4, 0);
    grid->addLayout(dateRow, 4, 1);
    grid->setColumnStretch(1, 1);
    return frame;
}

QWidget* frmInsert::buildWhereFrame()
{
    auto* frame = addControl(new QGroupBox(this), "fraWhere");
    const char* tags[]
        = {"optInsertAt", "optInsertBefore", "optInsertAfter", "optInsertStart", "optInsertEnd"};
    // Option numbers 1 to 5 follow this order, and readControls casts the number straight to
    // InsertMode, so the order has to agree with the values of that enum.
    for (int i = 0; i < 5; ++i) {
        m_opt1[std::size_t(i)] = addControl(new QRadioButton(frame), "opt1", i + 1);
        setControlTag(m_opt1[std::size_t(i)], QString::fromLatin1(tags[i]));
    }
    m_position
        = new NumberBox(*this, QStringLiteral("txtPos"), QStringLiteral("VScroll1"), PositionRule, frame);
    m_cmbAlign = addControl(new QComboBox(frame), "cmbAlign");
    setControlTag(m_cmbAlign, QStringLiteral("cmbItem1"));
    m_cmdGetPos = detail::createGetPosButton(*this, frame);
    connect(m_cmdGetPos, &QPushButton::clicked, this, [this] {
        showPositionPicker(QStringLiteral("FrmInsert.txtPos"), {m_position, m_cmbAlign, nullptr, nullptr});
    });
    m_lstBeforeAfter = addControl(new QListWidget(frame), "lstBeforeAfter");
    setControlTag(m_lstBeforeAfter, QStringLiteral("lstItem1"));
    // Caps the list at five text lines so that it does not stretch the frame.
    m_lstBeforeAfter->setMaximumHeight(m_lstBeforeAfter->fontMetrics().height() * 5);
    m_chkOnlyOnce = addControl(new QCheckBox(frame), "chkOnlyOnce");
    m_chkIntChr = addControl(new QCheckBox(frame), "chkIntChr");
    setControlTag(m_chkIntChr, QStringLiteral("chkIntChr|frmNumber"));
    m_cmbIntChr = addControl(new QComboBox(frame), "cmbIntChr");
    // toggled comes only when the state changes, so prepareDialog sets the matching disabled state
    // for the start itself.
    connect(m_chkIntChr, &QCheckBox::toggled, m_cmbIntChr, &QWidget::setEnabled);
    m_where = detail::groupOptions(this, {m_opt1[0], m_opt1[1], m_opt1[2], m_opt1[3], m_opt1[4]},
        [this](int option) { whereChosen(option); });

    auto* grid = new QGridLayout(frame);
    auto* positionRow = new QHBoxLayout;
    positionRow->addWidget(m_position);
    positionRow->addWidget(m_cmdGetPos);
    positionRow->addWidget(m_cmbAlign, 1);
    grid->addWidget(m_opt1[0], 0, 0);
    grid->addLayout(positionRow, 0, 1);
    grid->addWidget(m_opt1[1], 1, 0);
    grid->addWidget(m_opt1[2], 2, 0);
    // Spans rows 1 and 2, since the options for before and after share this one list.
    grid->addWidget(m_lstBeforeAfter, 1, 1, 2, 1);
    grid->addWidget(m_chkOnlyOnce, 3, 1);
    grid->addWidget(m_opt1[3], 4, 0);
    grid->addWidget(m_opt1[4], 5, 0);
    grid->addWidget(m_chkIntChr, 6, 0);
    grid->addWidget(m_cmbIntChr, 6, 1);
    grid->setColumnStretch(1, 1);
    return frame;
}

void frmInsert::prepareBeforeTranslation()
{
    fillList(m_cmbIntChr,
        separatorListItems(getLngText(QStringLiteral("frmNumber"), QStringLiteral("cmbBlank"))), 1);
}

void frmInsert::prepareDialog()
{
    fillFormatTypes();
    fillFieldLists();
    m_opt1[0]->setChecked(true);
    m_opt2[0]->setChecked(true);
    // Both handlers are called directly, so the enabled controls match option 1 even where
    // checking a button that is already checked emits no signal.
    whereChosen(1);
    whatChosen(1);
    m_cmbIntChr->setEnabled(false);
    // Needed for the first preview, because no textChanged arrives while the format text stays as
    // it is.
    showFormatPreview();
}

// The position of an entry is the type number that the picker exchanges with this list, so the
// order matters. With the texts "Date" and "Time" the first four entries read "Date", "Time 24h",
// "Time AM/PM" and "Date/Time"; the fifth has its own text. Calling this again rebuilds the list
// and returns the choice to the first type.
void frmInsert::fillFormatTypes()
{
    const QString section = QStringLiteral("frmDateTime");
    const QString dates = getLngText(section, QStringLiteral("cmbType-1"));
    const QString times = getLngText(section, QStringLiteral("cmbType-2"));
    m_cmbType->clear();
    m_cmbType->addItems({dates, times + QStringLiteral(" 24h"), times + QStringLiteral(" AM/PM"),
        dates + u'/' + times, getLngText(section, QStringLiteral("cmbType-3"))});
    m_cmbType->setCurrentIndex(0);
}

void frmInsert::fillFieldLists()
{
    fillFields(m_cmbEXIF, m_cmbEXIFKey, readFieldList(QStringLiteral("cmbExif-")));
    fillFields(m_cmbMP3Tag, m_cmbMP3TagKey, readFieldList(QStringLiteral("cmbMP3Tag-")));
}

// Disables the controls of all options first and then enables those of the chosen one, so the
// previous option does not have to be known. Option 2, the path, needs no further input and leaves
// everything disabled.
void frmInsert::whatChosen(int option)
{
    kalvo::setEnabled(false,
        {m_txtIns, m_cmdSelectEntry, m_cmbEXIF, m_cmbMP3Tag, m_cmbSource, m_txtFormatPreview,
            m_cmdSelFormat});
    if (option == 1)
        kalvo::setEnabled(true, {m_txtIns, m_cmdSelectEntry});
    else if (option == 3)
        m_cmbEXIF->setEnabled(true);
    else if (option == 4)
        m_cmbMP3Tag->setEnabled(true);
    else if (option == 5)
        kalvo::setEnabled(true, {m_cmbSource, m_txtFormatPreview, m_cmdSelFormat});
}

// Works like whatChosen. Options 4 and 5, start and end, need neither a position nor a character
// class, so nothing is enabled for them. The text box and scroll bar of the number box are
// switched separately, and both have to be listed in each call.
void frmInsert::whereChosen(int option)
{
    kalvo::setEnabled(false,
        {m_chkOnlyOnce, m_cmbAlign, m_cmdGetPos, m_position->textBox(), m_lstBeforeAfter,
            m_position->scrollBar()});
    if (option == 1)
        kalvo::setEnabled(true, {m_cmbAlign, m_cmdGetPos, m_position->textBox(), m_position->scrollBar()});
    else if (option == 2 || option == 3)
        kalvo::setEnabled(true, {m_chkOnlyOnce, m_lstBeforeAfter});
}

// Formats the moment of the call in the system locale. The preview is not a running clock: it
// stays until the format changes or the dialog is prepared again.
void frmInsert::showFormatPreview()
{
    m_txtFormatPreview->setText(formatDate(
        DateValue::fromDateTime(QDateTime::currentDateTime()), m_txtFormat->text(), QLocale::system()));
}

// The picker opens on the hidden type with the hidden format chosen, and on OK sets both; the
// change of the format then refreshes the preview. Cancel leaves both as they were.
void frmInsert::cmdSelFormatClick()
{
    pickDateTimeFormatInto(this, *m_cmbType, *m_txtFormat);
}

// Returns the text or placeholder to insert, without the markers that readControls puts around it.
// For a field the visible list supplies the index and the hidden list the placeholder: with the
// third EXIF description chosen, index 2 reads row 2 of m_cmbEXIFKey. An empty list has index -1,
// which yields an empty string; checkInput refuses that case beforehand.
QString frmInsert::piece() const
{
    switch (detail::chosenOption(*m_what)) {
    case 2:
        return QStringLiteral("<Path>");
    case 3:
        return m_cmbEXIFKey->itemText(m_cmbEXIF->currentIndex());
    case 4:
        return m_cmbMP3TagKey->itemText(m_cmbMP3Tag->currentIndex());
    case 5:
        return datePlaceholder(m_cmbSource->currentIndex(), m_txtFormat->text());
    default:
        return m_txtIns->text();
    }
}

// Checked before anything is kept or recorded, so a refused step never reaches a script.
bool frmInsert::checkInput()
{
    const int what = detail::chosenOption(*m_what);
    // Only a completely empty text is refused; one made of blanks passes, as blanks can be
    // inserted too.
    if (what == 1 && m_txtIns->text().isEmpty()) {
        refuseInput(QStringLiteral("MsgText08"), m_txtIns);
        return false;
    }
    // A field list the language file leaves empty has nothing to insert.
    QComboBox* fields = what == 3 ? m_cmbEXIF : what == 4 ? m_cmbMP3Tag : nullptr;
    // fillFields leaves the index at -1 for an empty list. For the path, the date and typed text,
    // fields is null and this check is skipped.
    if (fields && fields->currentIndex() < 0) {
        refuseInput(QStringLiteral("MsgNoField"), fields);
        return false;
    }
    return true;
}

// Reads every control whatever options are chosen, even disabled ones. The request may therefore
// carry a position or classes that do not belong to its mode, and mode has to be consulted first.
bool frmInsert::readControls()
{
    const QString& marker = detail::intCharMarker();
    m_request.mode = static_cast<InsertMode>(detail::chosenOption(*m_where));
    // The marker goes on both sides of the piece, so the inserted part stays delimited within the
    // text.
    m_request.text = marker + piece() + marker;
    m_request.separator
        = separatorText(m_chkIntChr->isChecked(), m_cmbIntChr->currentIndex(), m_cmbIntChr->currentText());
    m_request.position = m_position->number();
    // Index 1 counts from the end; index 0, and also -1 with nothing chosen, counts from the
    // start.
    m_request.fromEnd = m_cmbAlign->currentIndex() == 1;
    // Row i of the list stands for class i, so the rows must keep their order. item returns null
    // for a row that does not exist, and such a class counts as not selected: with three rows,
    // classes[3] becomes false.
    for (int i = 0; i < 4; ++i)
        m_request.classes[std::size_t(i)]
            = m_lstBeforeAfter->item(i) && m_lstBeforeAfter->item(i)->isSelected();
    m_request.onlyOnce = m_chkOnlyOnce->isChecked();
    return true;
}

void frmInsert::callEngine(ActionContext& context)
{
    // Uses the request as the last readControls left it and reads no control again, so later
    // changes in the dialog do not affect this run.
    applyInsert(context.fileList(), applyScopeOf(context), m_request, engineEnvironment(context));
}

} // namespace kalvo
