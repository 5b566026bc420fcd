/*
 * Builds the panel that shows one file row's folder, current name and new name beside a toolbar
 * supplied by the caller. The constructor creates and registers the labels; showRow() then fills
 * them, and the folder label's text doubles as the record of whether a row is shown.
 */
#include "mainwindow/ui/RowPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>

#include "filelist/FileRow.h"
#include "platform/ui/Form.h"
#include "platform/units.h"

namespace kalvo {

RowPanel::RowPanel(Form& form, QToolBar* leftBar, QWidget* parent)
    : QWidget(parent)
{
    form.addControl(this, QStringLiteral("PctStatus"));
    setMinimumHeight(twipsToPixels(1080));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // Adding the bar to the layout makes this panel its parent, and so its owner.
    layout->addWidget(leftBar, 0, Qt::AlignTop);
    auto* picture = new QWidget(this);
    form.addControl(picture, QStringLiteral("Picture1"));
    auto* grid = new QGridLayout(picture);
    grid->setContentsMargins(twipsToPixels(60), twipsToPixels(45), 0, 0);
    grid->setHorizontalSpacing(twipsToPixels(200));
    grid->setVerticalSpacing(2);
    // The registered indexes run from 1 to 3, the arrays from 0 to 2.
    for (int i = 0; i < 3; ++i) {
        m_captions[i] = form.addControl(new QLabel(picture), QStringLiteral("lbl1"), i + 1);
        m_values[i] = form.addControl(new QLabel(picture), QStringLiteral("lbl2"), i + 1);
        // A name such as "<b>draft.txt" is shown as it is written, not as markup.
        m_values[i]->setTextFormat(Qt::PlainText);
        m_values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(m_captions[i], i, 0);
        grid->addWidget(m_values[i], i, 1);
    }
    grid->setColumnStretch(1, 1);
    // Row 3 is empty and takes the spare height, which keeps the three lines together at the top.
    grid->setRowStretch(3, 1);
    layout->addWidget(picture, 1);
}

void RowPanel::showRow(const FileRow* row)
{
    // Clearing comes first, so a null row leaves the panel empty and isRowShown() false.
    for (QLabel* label : m_values)
        label->clear();
    if (!row)
        return;
    m_values[0]->setText(row->folder());
    m_values[1]->setText(row->currentName());
    m_values[2]->setText(row->newName());
    // The folder label tells whether a row is shown, so names without it show nothing.
    if (!isRowShown()) {
        m_values[1]->clear();
        m_values[2]->clear();
    }
}

bool RowPanel::isRowShown() const
{
    return !m_values[0]->text().isEmpty();
}

void RowPanel::setCaption(int index, const QString& text)
{
    // The index is not checked and must be 0, 1 or 2.
    m_captions[static_cast<std::size_t>(index)]->setText(text);
}

} // namespace kalvo
