/*
 * Lets the user pick a date format by type and look after a list of own formats. The constructor
 * builds an overview page and an edit page in one stack; typeChanged then fills the list, and
 * formatSelected sets the buttons to suit the selected row. Adding or editing switches to the edit
 * page, from which storeEdit stores the text, refills the rows and returns to the overview. Such
 * changes are made at once and stay when the dialog is cancelled, which gives up just the choice.
 * The free functions wrap the dialog in a modal call.
 */
#include "dialogs/ui/frmDateTimeFormat.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/language.h"
#include "app/ui/control_helpers.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/help_file.h"
#include "app/ui/translate_window.h"
#include "controls/ui/NameTextBox.h"
#include "controls/ui/PictureButton.h"
#include "dialogs/date_time_formats.h"
#include "platform/Prompt.h"

namespace kalvo {

using detail::pictureButton;

namespace {

// A row shows a date written in its format, so the pattern itself is kept under this role and read
// back from there.
constexpr int FormatRole = Qt::UserRole;

QIcon pictureOf(QWidget* widget, const char* themeIcon, QStyle::StandardPixmap fallback)
{
    // The style's standard picture fills in where the icon theme lacks the name, as on platforms
    // without icon themes.
    return QIcon::fromTheme(QString::fromLatin1(themeIcon), widget->style()->standardIcon(fallback));
}

} // namespace

// Runs the dialog modally and reads the choice while the picker still exists. Cancelling or
// closing it gives nullopt, so a caller can tell that from a chosen format.
std::optional<DateTimeFormatChoice> pickDateTimeFormat(
    QWidget* parent, const QStringList& typeNames, const DateTimeFormatChoice& current)
{
    frmDateTimeFormat picker(parent, typeNames, current);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.choice();
}

void pickDateTimeFormatInto(QWidget* parent, QComboBox& types, QLineEdit& format)
{
    // The picker gets the names from the caller's own box, so the index it returns fits that box
    // again.
    QStringList typeNames;
    for (int i = 0; i < types.count(); ++i)
        typeNames.append(types.itemText(i));
    const std::optional<DateTimeFormatChoice> chosen
        = pickDateTimeFormat(parent, typeNames, {types.currentIndex(), format.text()});
    if (!chosen)
        return;
    // The type is set before the format, so whatever listens to the format's textChanged finds the
    // matching type in place.
    types.setCurrentIndex(chosen->type);
    format.setText(chosen->format);
}

// For callers that keep just the pattern: the type to open with is derived from the pattern, and
// the type chosen in the picker is dropped on return.
std::optional<QString> pickDateTimeFormat(QWidget* parent, const QString& current)
{
    const std::optional<DateTimeFormatChoice> chosen = pickDateTimeFormat(
        parent, dateTimeFormatTypeNames(), DateTimeFormatChoice {dateTimeFormatTypeOf(current), current});
    if (!chosen)
        return std::nullopt;
    return chosen->format;
}

frmDateTimeFormat::frmDateTimeFormat()
    : frmDateTimeFormat(nullptr, dateTimeFormatTypeNames(), {})
{ }

frmDateTimeFormat::frmDateTimeFormat(
    QWidget* parent, const QStringList& typeNames, DateTimeFormatChoice current)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("frmDateTimeFormat"))
    , m_parentChoice(std::move(current))
{
    setModal(true);
    buildOverview();
    buildEditPage();
    buildLayout();

    // The type names go in after setLanguage, and clear drops whatever entries the box has by
    // then, so that just the caller's names remain.
    setLanguage(*this);
    m_cmbType->clear();
    m_cmbType->addItems(typeNames);
    setStandardButtons(*this);
    setDialogColors(*this, -1, -1);
    // Set after the dressing calls, so that these two pictures are the ones that stay.
    m_cmdOK->setIcon(pictureOf(this, "document-save", QStyle::SP_DialogApplyButton));
    m_cmdCancel->setIcon(pictureOf(this, "edit-clear", QStyle::SP_DialogDiscardButton));
    connectControls();

    // A type outside the list moves to its nearest end: with 5 types, -1 becomes 0 and 9 becomes
    // 4. typeChanged has to be called by hand, because the box sends activated for the user's
    // choices only.
    m_cmbType->setCurrentIndex(std::clamp(m_parentChoice.type, 0, int(m_cmbType->count()) - 1));
    typeChanged();
}

void frmDateTimeFormat::buildOverview()
{
    m_frameOverview = addControl(new QFrame(this), "frameOverview");
    auto* grid = new QGridLayout(m_frameOverview);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* lblType = addControl(new QLabel(m_frameOverview), "lblType");
    grid->addWidget(lblType, 0, 0);
    m_cmbType = addControl(new QComboBox(m_frameOverview), "cmbType");
    lblType->setBuddy(m_cmbType);
    grid->addWidget(m_cmbType, 0, 1);
    auto* lblFormats = addControl(new QLabel(m_frameOverview), "lblFormats");
    grid->addWidget(lblFormats, 1, 0, 1, 2);
    m_lstFormat = addControl(new QListWidget(m_frameOverview), "lstFormat");
    lblFormats->setBuddy(m_lstFormat);
    m_lstFormat->setMinimumSize(260, 200);
    grid->addWidget(m_lstFormat, 2, 0, 1, 2);

    m_frameBtnBar = addControl(new QFrame(m_frameOverview), "frameBtnBar");
    auto* bar = new QVBoxLayout(m_frameBtnBar);
    bar->setContentsMargins(0, 0, 0, 0);
    m_cmdFormatAdd = addControl(
        pictureButton(m_frameBtnBar, "list-add", QStyle::SP_FileDialogNewFolder), "cmdFormatAdd");
    m_cmdFormatEdit
        = addControl(pictureButton(m_frameBtnBar, "document-edit", QStyle::SP_FileLinkIcon), "cmdFormatEdit");
    m_cmdFormatDel
        = addControl(pictureButton(m_frameBtnBar, "list-remove", QStyle::SP_TrashIcon), "cmdFormatDel");
    for (QPushButton* button : {m_cmdFormatAdd, m_cmdFormatEdit, m_cmdFormatDel}) {
        setControlTag(button, button->objectName() + QStringLiteral("|Buttons"));
        bar->addWidget(button);
    }
    bar->addStretch();
    // The three buttons have a frame of their own beside the list, so that typeChanged can hide
    // them with one call.
    grid->addWidget(m_frameBtnBar, 2, 2);

    auto* row = new QHBoxLayout;
    row->addStretch();
    m_cmdOK
        = addControl(pictureButton(m_frameOverview, "document-save", QStyle::SP_DialogApplyButton), "cmdOK");
    m_cmdCancel = addControl(
        pictureButton(m_frameOverview, "edit-clear", QStyle::SP_DialogDiscardButton), "cmdCancel");
    setControlTag(m_cmdOK, QStringLiteral("cmdOK|Buttons"));
    setControlTag(m_cmdCancel, QStringLiteral("cmdCancel|Buttons"));
    row->addWidget(m_cmdOK);
    row->addWidget(m_cmdCancel);
    grid->addLayout(row, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
}

void frmDateTimeFormat::buildEditPage()
{
    m_frameEdit = addControl(new QFrame(this), "frameEdit");
    auto* grid = new QGridLayout(m_frameEdit);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* lblFormat = addControl(new QLabel(m_frameEdit), "lblFormat");
    grid->addWidget(lblFormat, 0, 0);
    m_txtFormat = addControl(new NameTextBox(NameFilter::FileName, m_frameEdit), "txtFormat");
    lblFormat->setBuddy(m_txtFormat);
    grid->addWidget(m_txtFormat, 0, 1);
    auto* lblPre = addControl(new QLabel(m_frameEdit), "lblPre");
    setControlTag(lblPre, QStringLiteral("frmMove"));
    grid->addWidget(lblPre, 1, 0);
    m_lblPreview = addControl(new QLabel(m_frameEdit), "lblPreview");
    m_lblPreview->setFrameShape(QFrame::Box);
    m_lblPreview->setMinimumHeight(m_txtFormat->sizeHint().height());
    grid->addWidget(m_lblPreview, 1, 1);

    auto* row = new QHBoxLayout;
    row->addStretch();
    m_cmdFormatOK = addControl(
        pictureButton(m_frameEdit, "document-save", QStyle::SP_DialogApplyButton), "cmdFormatOK");
    m_cmdFormatCancel = addControl(
        pictureButton(m_frameEdit, "edit-clear", QStyle::SP_DialogDiscardButton), "cmdFormatCancel");
    // Both buttons reuse the tags of the overview's OK and Cancel, while their control names keep
    // the two pairs apart.
    setControlTag(m_cmdFormatOK, QStringLiteral("cmdOK|Buttons"));
    setControlTag(m_cmdFormatCancel, QStringLiteral("cmdCancel|Buttons"));
    row->addWidget(m_cmdFormatOK);
    row->addWidget(m_cmdFormatCancel);
    grid->addLayout(row, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The empty row below takes up the spare height, as the stack gives this page the same room as
    // the overview.
    grid->setRowStretch(3, 1);
}

void frmDateTimeFormat::buildLayout()
{
    auto* pageHolder = new QWidget(this);
    // The stack asks for the room of its larger page, so that going to the edit page and back does
    // not resize the dialog. Help stands outside the stack and serves both pages.
    m_pages = new QStackedLayout(pageHolder);
    m_pages->addWidget(m_frameOverview);
    m_pages->addWidget(m_frameEdit);
    m_cmdHelp = addControl(new QPushButton(this), "cmdHelp");
    m_cmdHelp->setAutoDefault(false);

    auto* row = new QHBoxLayout;
    row->addWidget(m_cmdHelp);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageHolder, 1);
    layout->addLayout(row);
    // The dialog keeps to its size hint and cannot be resized by hand; it adapts when the button
    // bar is hidden or shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmDateTimeFormat::connectControls()
{
    connect(m_cmbType, &QComboBox::activated, this, [this] { typeChanged(); });
    // A click on the row that is already current changes no row, and the arrow keys send no click,
    // so both signals are connected.
    connect(m_lstFormat, &QListWidget::itemClicked, this, [this] { formatSelected(); });
    connect(m_lstFormat, &QListWidget::currentRowChanged, this, [this] { formatSelected(); });
    connect(m_txtFormat, &QLineEdit::textChanged, this, [this] { formatTextChanged(); });
    connect(m_cmdFormatAdd, &QPushButton::clicked, this, [this] { addFormat(); });
    connect(m_cmdFormatEdit, &QPushButton::clicked, this, [this] { editFormat(); });
    connect(m_cmdFormatDel, &QPushButton::clicked, this, [this] { deleteFormat(); });
    connect(m_cmdFormatOK, &QPushButton::clicked, this, [this] { storeEdit(); });
    connect(m_cmdFormatCancel, &QPushButton::clicked, this, [this] { showOverview(); });
    // Without a selected entry OK does nothing, so that an accepted dialog has a choice to return.
    connect(m_cmdOK, &QPushButton::clicked, this, [this] {
        if (choice())
            accept();
    });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_cmdHelp, &QPushButton::clicked, this, [this] { showHelpTopic(helpContext()); });
}

std::optional<DateTimeFormatChoice> frmDateTimeFormat::choice() const
{
    const QListWidgetItem* item = m_lstFormat->currentItem();
    // A list can have a current item that is not selected; such an item does not count as chosen.
    if (!item || !item->isSelected())
        return std::nullopt;
    // The pattern comes from the row and not from txtFormat, so the text of an abandoned edit is
    // not taken over.
    return DateTimeFormatChoice {m_cmbType->currentIndex(), item->data(FormatRole).toString()};
}

int frmDateTimeFormat::selectedPosition() const
{
    const QListWidgetItem* item = m_lstFormat->currentItem();
    // For the user's list this row is also the position in the stored list, because typeChanged
    // adds the rows in that order.
    return item && item->isSelected() ? m_lstFormat->row(item) : -1;
}

void frmDateTimeFormat::typeChanged()
{
    const int type = m_cmbType->currentIndex();
    const QStringList formats = dateTimeFormats(type);
    // Clearing and filling would call formatSelected for states in passing. The list stays silent
    // until this method ends, so formatSelected is called once by hand below.
    const QSignalBlocker blocker(m_lstFormat);
    m_lstFormat->clear();
    for (const QString& format : formats) {
        auto* item = new QListWidgetItem(dateTimePreview(format), m_lstFormat);
        item->setData(FormatRole, format);
    }
    // The caller's format is selected again when this list has it. Otherwise indexOf gives -1,
    // which max turns into row 0.
    const int noted = std::max<int>(0, formats.indexOf(m_parentChoice.format));
    if (!formats.isEmpty())
        m_lstFormat->setCurrentRow(noted);
    formatSelected();
    const bool userList = type == UserFormatType;
    // Only the user's own list can be changed, so for the other types the buttons go and the
    // overview is shown.
    m_frameBtnBar->setVisible(userList);
    if (!userList)
        showOverview();
}

void frmDateTimeFormat::formatSelected()
{
    // The pattern of the row goes into txtFormat, whose textChanged then brings the preview label
    // up to date.
    const int position = selectedPosition();
    const QListWidgetItem* item = position >= 0 ? m_lstFormat->item(position) : nullptr;
    // An empty user list leaves nothing to take, edit or delete; adding stays possible.
    m_txtFormat->setText(item ? item->data(FormatRole).toString() : QString());
    // The namespace is needed: inside the class a plain setEnabled would find the member of
    // QWidget. An entry whose preview is empty also counts as nothing to take.
    kalvo::setEnabled(item && !item->text().isEmpty(), {m_cmdOK, m_cmdFormatEdit, m_cmdFormatDel});
}

void frmDateTimeFormat::formatTextChanged()
{
    const QString text = m_txtFormat->text();
    const bool blank = text.trimmed().isEmpty();
    m_lblPreview->setText(blank ? QString() : dateTimePreview(text));
    // Spaces alone count as blank, and storeEdit applies the same test. A text with other
    // characters is stored with its outer spaces.
    m_cmdFormatOK->setEnabled(!blank);
}

void frmDateTimeFormat::addFormat()
{
    // storeEdit reads this mode to tell adding from replacing.
    m_editMode = EditMode::Add;
    m_txtFormat->clear();
    m_pages->setCurrentWidget(m_frameEdit);
    m_txtFormat->setFocus();
}

void frmDateTimeFormat::editFormat()
{
    const int position = selectedPosition();
    if (position < 0)
        return;
    m_editMode = EditMode::Edit;
    // Taken from the user's list by its position, so that the pattern is edited and not the date
    // shown in the row.
    m_txtFormat->setText(dateTimeFormats(UserFormatType).value(position));
    m_pages->setCurrentWidget(m_frameEdit);
    m_txtFormat->setFocus();
}

void frmDateTimeFormat::storeEdit()
{
    const QString text = m_txtFormat->text();
    if (text.trimmed().isEmpty())
        return;
    // Storing comes first, because typeChanged refills the list and moves the selection, and
    // showOverview resets the mode.
    const Result<void> stored = m_editMode == EditMode::Edit
        ? replaceUserDateTimeFormat(selectedPosition(), text)
        : addUserDateTimeFormat(text);
    typeChanged();
    // After an add and after an edit alike, the last row becomes the current one.
    if (m_lstFormat->count() > 0)
        m_lstFormat->setCurrentRow(m_lstFormat->count() - 1);
    showOverview();
    // A failure is reported last, when the list and the page already show the present state.
    if (!stored)
        reportUnstored(stored.error());
}

void frmDateTimeFormat::deleteFormat()
{
    const int position = selectedPosition();
    if (position < 0)
        return;
    const PromptAnswer answer
        = prompts().ask({getLngText(QStringLiteral("Messages"), QStringLiteral("MsgText29")),
            getLngText(QStringLiteral("Messages"), QStringLiteral("MsgCap10")), PromptButtons::YesNo,
            PromptIcon::Question, PromptAnswer::No});
    // Any answer but Yes leaves the list as it is.
    if (answer != PromptAnswer::Yes)
        return;
    const Result<void> stored = removeUserDateTimeFormat(position);
    typeChanged();
    if (!stored)
        reportUnstored(stored.error());
}

void frmDateTimeFormat::reportUnstored(const Error& error)
{
    PromptRequest request;
    request.text = getLngText(
        QStringLiteral("Messages"), QStringLiteral("MsgFormatsNotStored"), error.path, error.message);
    request.title = getLngText(QStringLiteral("Messages"), QStringLiteral("msgCapAttention"));
    request.icon = PromptIcon::Warning;
    prompts().ask(request);
}

void frmDateTimeFormat::showOverview()
{
    // Also reached by the edit page's Cancel: the mode is dropped and nothing of the edit is
    // stored.
    m_editMode = EditMode::None;
    m_pages->setCurrentWidget(m_frameOverview);
}

void frmDateTimeFormat::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries KeypadModifier, so it counts as plain. Keys pressed with
    // Ctrl, Alt or Shift go on to QDialog.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const bool editing = m_pages->currentWidget() == m_frameEdit;
    if (plain && event->key() == Qt::Key_F1) {
        m_cmdHelp->click();
        return;
    }
    // On the edit page Escape leaves the edit as its Cancel does; elsewhere it opens the
    // help, as in the action dialogs.
    if (plain && event->key() == Qt::Key_Escape) {
        (editing ? m_cmdFormatCancel : m_cmdHelp)->click();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // On the overview Enter ends here without effect, since QDialog would otherwise press its
        // default button.
        if (editing && m_cmdFormatOK->isEnabled())
            m_cmdFormatOK->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kalvo
