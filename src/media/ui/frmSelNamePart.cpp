/*
 * Lets the user pick one part of a file name, split at a separator, and writes the resulting value
 * into a text box of the calling window. The caller sets colFiles and TargetControl before showing
 * the dialog, because the first activation reads them to set up the examples and to take over a
 * value already in the target. Each change of the separator, part number or blanks option
 * refreshes a preview built from the example file name. OK replaces the target's text and unloads
 * the dialog; Cancel unloads it and leaves the target alone.
 */
#include "media/ui/frmSelNamePart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ui/control_helpers.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/translate_window.h"
#include "core/name_part_value.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/units.h"

namespace kalvo {

namespace {

// Used for both the length limit and the pattern of the validator, so the two cannot drift apart.
constexpr int MaxSeparatorLength = 10;

// Reads either kind of text box. A null or different target gives an empty string, so the dialog
// can still be set up.
QString targetText(const QWidget* target)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(target))
        return line->text();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(target))
        return edit->toPlainText();
    return {};
}

} // namespace

// CustomizeWindowHint turns off the default title bar buttons, leaving the title and the close
// button. The constructor only creates the controls; texts, list entries and size follow in
// formLoad().
frmSelNamePart::frmSelNamePart()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , Form(this, QStringLiteral("frmSelNamePart"))
{
    setModal(true);
    buildControls();
}

// Creates the controls, lays them out and connects the signals last. refreshPreview() reads
// several controls at once, so none of its triggers may fire before all of them exist.
void frmSelNamePart::buildControls()
{
    auto* lblSeparator = addControl(new QLabel(this), "lblSeparator");
    m_txtSeparator = addControl(new QLineEdit(QStringLiteral("-"), this), "txtSeparator");
    m_txtSeparator->setMaxLength(MaxSeparatorLength);
    // Typed or pasted, these characters would break the quoting of the value.
    m_txtSeparator->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\\\\/:?*<>|\"]{0,%1}").arg(MaxSeparatorLength)),
        m_txtSeparator));
    m_txtSeparator->installEventFilter(this);
    lblSeparator->setBuddy(m_txtSeparator);
    auto* lblPartCount = addControl(new QLabel(this), "lblPartCount");
    m_cmbPartCount = addControl(new QComboBox(this), "cmbPartCount");
    lblPartCount->setBuddy(m_cmbPartCount);
    m_chkRemoveBlanks = addControl(new QCheckBox(this), "chkRemoveBlanks");
    m_chkRemoveBlanks->setAttribute(Qt::WA_TranslucentBackground);
    // The box has no caption of its own: the label beside it carries the text.
    setControlTag(m_chkRemoveBlanks, QStringLiteral("chkRemoveBlanksBox"));
    m_lblRemoveBlanks = addControl(new QLabel(this), "lblRemoveBlanks");
    setControlTag(m_lblRemoveBlanks, QStringLiteral("chkRemoveBlanks"));
    // A plain label does not pass clicks on to its buddy, so eventFilter() catches them and
    // toggles the box.
    m_lblRemoveBlanks->installEventFilter(this);
    m_lblRemoveBlanks->setBuddy(m_chkRemoveBlanks);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("background-color: #800000; border: none;"));
    auto* lblExample = addControl(new QLabel(this), "lblExample");
    setControlTag(lblExample, QStringLiteral("lblExample|frmNameStructure"));
    m_txtFileName = addControl(new QLineEdit(this), "txtFileName");
    m_txtFileName->setReadOnly(true);
    m_VScroll1 = addControl(new QScrollBar(Qt::Vertical, this), "VScroll1");
    // The scroll bar is as high as the example line, so it works as a small up and down control
    // beside it.
    m_VScroll1->setFixedHeight(m_txtFileName->sizeHint().height());
    auto* lblPreview = addControl(new QLabel(this), "lblPreview");
    setControlTag(lblPreview, QStringLiteral("lblPreview|frmNameStructure"));
    m_txtResult = addControl(new QLineEdit(this), "txtResult");
    m_txtResult->setReadOnly(true);
    m_cmdOK = addControl(new QPushButton(this), "cmdOK");
    // Enter triggers OK while the button is enabled.
    m_cmdOK->setDefault(true);
    m_cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    for (QPushButton* button : {m_cmdOK, m_cmdCancel})
        setGraphicalButton(button, true);

    auto* grid = new QGridLayout;
    grid->addWidget(lblSeparator, 0, 0);
    grid->addWidget(m_txtSeparator, 0, 1);
    grid->addWidget(lblPartCount, 0, 2);
    grid->addWidget(m_cmbPartCount, 0, 3);
    auto* blanks = new QHBoxLayout;
    blanks->addWidget(m_chkRemoveBlanks);
    blanks->addWidget(m_lblRemoveBlanks, 1);
    grid->addLayout(blanks, 1, 0, 1, 4);
    auto* examples = new QGridLayout;
    examples->addWidget(lblExample, 0, 0);
    examples->addWidget(m_txtFileName, 0, 1);
    examples->addWidget(m_VScroll1, 0, 2);
    examples->addWidget(lblPreview, 1, 0);
    examples->addWidget(m_txtResult, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(line);
    layout->addLayout(examples);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_txtSeparator, &QLineEdit::textChanged, this, &frmSelNamePart::refreshPreview);
    connect(m_cmbPartCount, &QComboBox::currentIndexChanged, this, &frmSelNamePart::refreshPreview);
    connect(m_chkRemoveBlanks, &QCheckBox::toggled, this, &frmSelNamePart::refreshPreview);
    // The scroll bar goes to showExample(), which changes the file name and then refreshes the
    // preview itself. The other inputs leave the example as it is and need the refresh only.
    connect(m_VScroll1, &QScrollBar::valueChanged, this, &frmSelNamePart::showExample);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmSelNamePart::cmdOKClick);
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
}

void frmSelNamePart::formLoad()
{
    // The texts have to be in place before the size is set below, because the size hint depends on
    // how long they are.
    setLanguage(*this);
    setStandardButtons(*this);
    paintGradient(this, GradientBlue, GradientWhite);
    // The entries are consecutive from 1, so the part number is the list index plus 1. The other
    // methods convert that way and would go wrong if the list were sorted or had gaps.
    fillList(m_cmbPartCount, QStringLiteral("1|2|3|4|5|6|7|8|9"), 1);
    // The designed size, grown where the texts of the language need more.
    setFixedSize(QSize(twipsToPixels(5460), twipsToPixels(2904)).expandedTo(sizeHint()));
}

void frmSelNamePart::formActivate()
{
    // Coming back to the window later must not reset what the user has entered.
    if (!isFirstActivation())
        return;
    // The range holds at least one position, even without files. With an empty list the bar stays
    // at 1 and showExample() finds no entry 0, so the example is blank.
    m_VScroll1->setRange(1, std::max<int>(1, int(colFiles.size())));
    m_VScroll1->setValue(1);
    presetFromTarget();
    // Called directly because setValue() emits its signal only when the value really changes, so
    // the first example could otherwise stay empty.
    showExample();
}

// Takes over the settings from a value already in the target. Each of them is optional, and one
// that was not recognised leaves its control at the default.
void frmSelNamePart::presetFromTarget()
{
    const NamePartPreset preset = parseNamePartValue(targetText(TargetControl));
    if (preset.separator)
        m_txtSeparator->setText(*preset.separator);
    // The part is 1-based and the list index 0-based: part 3 selects index 2.
    if (preset.part)
        m_cmbPartCount->setCurrentIndex(*preset.part - 1);
    if (preset.removeBlanks)
        m_chkRemoveBlanks->setChecked(*preset.removeBlanks);
}

// The example is the file's name on disk; a path whose file is gone shows its last part.
void frmSelNamePart::showExample()
{
    // The bar counts from 1 and the list from 0, so position 1 shows colFiles[0].
    const int index = m_VScroll1->value() - 1;
    m_txtFileName->setText(
        index >= 0 && index < colFiles.size() ? QFileInfo(colFiles[index]).fileName() : QString());
    refreshPreview();
}

// Recomputes the preview from the current controls. It keeps no state of its own, so it can be
// called at any time once the controls exist.
void frmSelNamePart::refreshPreview()
{
    const QString separator = m_txtSeparator->text();
    // The validator accepts an empty separator so that the user can clear the box and type anew;
    // OK is blocked for that time instead.
    m_cmdOK->setEnabled(!separator.isEmpty());
    m_txtResult->setText(namePartPreview(m_txtFileName->text(), separator, m_cmbPartCount->currentIndex() + 1,
        m_chkRemoveBlanks->isChecked()));
}

// Builds the value from the same three inputs as the preview, so both have to change together if
// an option is added.
QString frmSelNamePart::resultValue() const
{
    return namePartValue(
        m_txtSeparator->text(), m_cmbPartCount->currentIndex() + 1, m_chkRemoveBlanks->isChecked());
}

void frmSelNamePart::cmdOKClick()
{
    // Repeats the check behind the disabled button, so that no value without a separator reaches
    // the target however this method is called.
    if (m_txtSeparator->text().isEmpty())
        return;
    // The whole text of the target is replaced, not just the selection. A target of another type
    // stays unchanged and the dialog still closes.
    if (auto* line = qobject_cast<QLineEdit*>(TargetControl))
        line->setText(resultValue());
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(TargetControl))
        edit->setPlainText(resultValue());
    unload();
}

// Escape ends up here in a QDialog. It is sent the same way as Cancel, so the form is unloaded and
// not merely hidden, and the target keeps its text.
void frmSelNamePart::reject()
{
    unload();
}

bool frmSelNamePart::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the label acts like one on the box: it takes the focus and changes state.
    // Returning true ends the handling of the event there.
    if (watched == m_lblRemoveBlanks && event->type() == QEvent::MouseButtonPress) {
        m_chkRemoveBlanks->setFocus();
        m_chkRemoveBlanks->toggle();
        return true;
    }
    // Selecting is put off until the event loop runs again, because a mouse press that brings the
    // focus would place the cursor afterwards and drop the selection. With the box as context, the
    // call is dropped if the box is destroyed first. The event itself goes on to the normal
    // handling.
    if (watched == m_txtSeparator && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_txtSeparator, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}

} // namespace kalvo
