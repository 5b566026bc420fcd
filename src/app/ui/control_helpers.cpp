/*
 * Fills, switches, sizes and reads groups of controls that differ in class, and lays controls into
 * the gaps of a label's sentence. The group functions go through their lists in order and pick the
 * right call by the control's class, falling back on Qt properties by name.
 * placeControlsInCaption() builds on TwipsMeasure, padToWidth() and inControlParent(), and
 * rewrites the caption as it goes. Positions are calculated in twips and set in pixels.
 */
#include "app/ui/control_helpers.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include "platform/ui/ControlRegistry.h"
#include "platform/units.h"

namespace kalvo {

bool fillList(QWidget* list, const QString& items, int index)
{
    // Splitting an empty text would give one empty entry, so it is turned into an empty list
    // first.
    const QStringList entries = items.isEmpty() ? QStringList() : items.split(u'|');
    const int row = index - 1;
    if (auto* combo = qobject_cast<QComboBox*>(list)) {
        combo->clear();
        combo->addItems(entries);
        // A combo box chooses its first item when it is filled; the cleared one had none.
        combo->setCurrentIndex(index != -1 && row < combo->count() ? row : -1);
    } else if (auto* box = qobject_cast<QListWidget*>(list)) {
        box->clear();
        box->addItems(entries);
        if (index != -1)
            box->setCurrentRow(row < box->count() ? row : -1);
    } else {
        return false;
    }
    // With three entries, index 3 is row 2 and gives true, while index 4 is row 3, clears the
    // selection and gives false. Both 0 and -1 give true, even for an empty list.
    return index >= -1 && row < entries.size();
}

void setEnabled(bool flag, std::initializer_list<QObject*> controls)
{
    for (QObject* control : controls)
        control->setProperty("enabled", flag);
}

void setVisible(bool flag, std::initializer_list<QObject*> controls)
{
    for (QObject* control : controls)
        control->setProperty("visible", flag);
}

void setWidth(int twips, std::initializer_list<QWidget*> controls)
{
    for (QWidget* control : controls)
        control->resize(twipsToPixels(twips), control->height());
}

namespace {

// Combo boxes and the two multi-line editors have no "text" property, so they are asked directly;
// everything else is read through that property.
QString textOf(const QObject* control)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (const auto* edit = qobject_cast<const QTextEdit*>(control))
        return edit->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    return control->property("text").toString();
}

void setTextOf(QObject* control, const QString& text)
{
    if (auto* edit = qobject_cast<QTextEdit*>(control))
        edit->setPlainText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else
        control->setProperty("text", text);
}

} // namespace

void textToTag(std::initializer_list<QObject*> controls)
{
    for (QObject* control : controls)
        setControlTag(control, textOf(control));
}

void clearControls(std::initializer_list<QObject*> controls)
{
    for (QObject* control : controls) {
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            if (comboStyle(combo) == ComboStyle::DropDownCombo)
                combo->setEditText(QString());
            else if (comboStyle(combo) == ComboStyle::DropDownList)
                combo->setCurrentIndex(-1);
        } else if (qobject_cast<QLineEdit*>(control) || qobject_cast<QTextEdit*>(control)
            || qobject_cast<QPlainTextEdit*>(control)) {
            setTextOf(control, QString());
        }
    }
}

void setControlsText(const QString& text, std::initializer_list<QObject*> controls)
{
    for (QObject* control : controls) {
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
            // findText() gives -1 when nothing matches, and passing that on would clear the
            // selection instead of keeping it.
            if (index >= 0)
                combo->setCurrentIndex(index);
        } else {
            setTextOf(control, text);
        }
    }
}

void setAlwaysOnTop(QWidget* window, OnTop onTop)
{
    // Must be read before the flag changes, because afterwards a shown window already counts as
    // hidden. A window that was hidden stays hidden.
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop == OnTop::Yes);
    // Changing the flags hides a shown window.
    if (shown)
        window->show();
}

namespace {

// Text widths in twips, measured with the label's font.
class TwipsMeasure final {
public:
    // Takes the label's font as it is now; a later font change does not reach these metrics.
    explicit TwipsMeasure(const QLabel* label)
        : m_metrics(label->font())
    { }
    double width(const QString& text) const { return m_metrics.horizontalAdvance(text) * TwipsPerPixel; }

private:
    QFontMetricsF m_metrics;
};

// The head of the caption padded with blanks until it reaches `target` twips. A blank that
// adds no width (a font without one) ends the padding instead of looping for ever.
QString padToWidth(const TwipsMeasure& measure, QString head, double target)
{
    // One blank is added whatever the target, so the head and the text after the placeholder never
    // touch.
    head += u' ';
    double width = measure.width(head);
    while (width < target) {
        const double wider = measure.width(head + u' ');
        if (wider <= width)
            break;
        head += u' ';
        width = wider;
    }
    return head;
}

// Converts a point from the coordinates of the label's parent to those of the control's parent, by
// way of the screen. With the same parent, or where either has none, the point is returned
// unchanged.
QPoint inControlParent(const QLabel* label, const QWidget* control, QPoint point)
{
    const QWidget* from = label->parentWidget();
    const QWidget* to = control->parentWidget();
    if (from == to || !from || !to)
        return point;
    return to->mapFromGlobal(from->mapToGlobal(point));
}

} // namespace

void placeControlsInCaption(QLabel* label, std::initializer_list<QWidget*> controls)
{
    const TwipsMeasure measure(label);
    const double labelLeft = pixelsToTwips(label->x());
    int number = 0;
    for (QWidget* control : controls) {
        const QString placeholder = u'%' + QString::number(++number);
        // Read anew for each control, because the padding for the one before has changed the
        // caption and moved the later placeholders.
        const QString caption = label->text();
        const qsizetype position = caption.indexOf(placeholder);
        if (position < 0)
            continue;
        const QString head = caption.left(position);
        // Example in twips: with the label at 600 and a head 1500 wide, the control starts at 600
        // + 1500 + 300 = 2400. If it is 900 wide it ends at 3300, and the head is padded to at
        // least 3300 - 200 - 600 = 2500, measured from the label's left edge.
        const double left = labelLeft + measure.width(head) + 300;
        const int leftPixels = twipsToPixels(static_cast<int>(left));
        control->move(inControlParent(label, control, QPoint(leftPixels, 0)).x(), control->y());
        // Uses the rounded pixel position, so that the padding fits where the control really
        // stands. It stays in the coordinates of the label's parent even when the control was
        // moved in another one.
        const double right = pixelsToTwips(leftPixels + control->width());
        const QString padded = padToWidth(measure, head, right - 200 - labelLeft);
        label->setText(padded + caption.mid(position + placeholder.size()));
    }
}

} // namespace kalvo
