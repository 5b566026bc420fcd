/*
 * Joins a sign and six numbers into one text such as "+01:00:15:08:30:00" and splits such a text
 * back into its controls. A change of the sign or of a number ends in setOffset, which writes the
 * joined text into a label; that label is the only store of the result, and offsetText reads it
 * back. The controls are built in the constructor, but captions and the sign's two choices come in
 * formLoad. OK sends the text with the row number held in the Tag, then closes the window; Cancel
 * just closes it.
 */
#include "tools/ui/frmOffset.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/language.h"
#include "app/ui/dialog_dressing.h"
#include "app/ui/translate_window.h"
#include "controls/ui/UpwardScrollBar.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/ui/palette_ink.h"
#include "tools/ui/frmCalendar.h"

namespace kalvo {

namespace {

// Entry 0 is a filler, so that the index is the field's number from 1 to 6. No maximum may exceed
// 99: showOffset reads exactly two digits for each field.
constexpr int FieldMaximum[] = {0, 20, 11, 30, 23, 59, 59};
const char* const FieldLabels[]
    = {"", "lblYears", "lblMonths", "lblDays", "lblHours", "lblMinutes", "lblSeconds"};

} // namespace

frmOffset::frmOffset()
    : QDialog(nullptr,
        Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Form(this, QStringLiteral("frmOffset"))
{
    setModal(true);
    buildControls();
}

void frmOffset::buildControls()
{
    m_cmbPlusMinus = addControl(new QComboBox(this), "cmbPlusMinus");
    // The sign's blue is made lighter where the theme's box is dark. The style paints the box's
    // face between the theme's button and light colours, and its list on the base colour.
    const QPalette theme = m_cmbPlusMinus->palette();
    const QColor sign = readableInk(
        Qt::blue, {theme.color(QPalette::Button), theme.color(QPalette::Light), theme.color(QPalette::Base)});
    m_cmbPlusMinus->setStyleSheet(QStringLiteral("color: %1;").arg(sign.name()));
    // The box must stay empty while the controls are built. The first item added to an empty box
    // becomes current and runs setOffset, which needs all six fields and m_lblOffset.
    connect(m_cmbPlusMinus, &QComboBox::currentIndexChanged, this, [this] { setOffset(); });
    auto* grid = new QGridLayout;
    grid->addWidget(m_cmbPlusMinus, 1, 0);
    for (int i = 1; i <= 6; ++i) {
        grid->addWidget(addControl(new QLabel(this), FieldLabels[i]), 0, i, Qt::AlignCenter);
        m_txtOffset[i] = addControl(newPickerField(this), "txtOffset", i);
        m_scrollOffset[i] = addControl(newUpwardScrollBar(FieldMaximum[i], this), "scrollOffset", i);
        auto* field = new QHBoxLayout;
        field->setSpacing(0);
        field->addWidget(m_txtOffset[i]);
        field->addWidget(m_scrollOffset[i]);
        grid->addLayout(field, 1, i);
        // The number is padded to two digits, 7 becoming "07", which keeps each field at a fixed
        // place in the offset text.
        connect(m_scrollOffset[i], &UpwardScrollBar::numberChanged, this, [this, i](int number) {
            m_txtOffset[i]->setText(QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')));
            setOffset();
        });
    }
    auto* lblSelected = addControl(new QLabel(this), "lblSelected");
    setControlTag(lblSelected, QStringLiteral("chkOffset|frmFileAttributes"));
    m_lblOffset = addControl(new QLabel(this), "lblOffset");
    m_lblOffset->setFrameShape(QFrame::Panel);
    m_lblOffset->setFrameShadow(QFrame::Sunken);
    auto* cmdOK = addControl(new QPushButton(this), "cmdOK");
    cmdOK->setDefault(true);
    auto* cmdCancel = addControl(new QPushButton(this), "cmdCancel");
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { unload(); });
    auto* result = new QHBoxLayout;
    result->addWidget(lblSelected);
    result->addWidget(m_lblOffset, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(result);
    layout->addLayout(buttons);
    // The layout holds the window at its size hint, so longer captions in another language widen
    // it instead of being cut off.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmOffset::formLoad()
{
    blnInit = true;
    setLanguage(*this);
    setWindowTitle(getLngText(QStringLiteral("frmFileAttributes"), QStringLiteral("chkOffset")).remove(u':'));
    paintGradient(this, GradientBlue, GradientWhite);
    m_cmbPlusMinus->addItems({QStringLiteral("+"), QStringLiteral("-")});
    m_cmbPlusMinus->setCurrentIndex(0);
    setOffset();
    blnInit = false;
}

void frmOffset::setOffset()
{
    QString text = m_cmbPlusMinus->currentText();
    for (int i = 1; i <= 6; ++i)
        text += m_txtOffset[i]->text() + (i < 6 ? QStringLiteral(":") : QString());
    m_lblOffset->setText(text);
}

// Reverses setOffset. Text that does not start with "+", even an empty one, selects the minus
// sign.
void frmOffset::showOffset(const QString& offset)
{
    m_cmbPlusMinus->setCurrentIndex(offset.startsWith(u'+') ? 0 : 1);
    // Field i starts at position 3 * i - 2, past the sign and the earlier fields with their
    // colons. In "+01:00:15:08:30:00" field 3 starts at 7 and gives 15. A missing or unreadable
    // field gives 0.
    for (int i = 1; i <= 6; ++i)
        m_scrollOffset[i]->setNumber(offset.mid(3 * i - 2, 2).toInt());
}

QString frmOffset::offsetText() const
{
    return m_lblOffset->text();
}

void frmOffset::cmdOK_Click()
{
    bool isRow = false;
    const int row = tag().toInt(&isRow);
    // Without a numeric Tag there is no row to report, so OK then closes the window and emits
    // nothing.
    if (isRow)
        emit offsetChosen(row, offsetText());
    unload();
}

} // namespace kalvo
