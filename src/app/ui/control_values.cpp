/*
 * Saves the state of a form's controls as INI values and puts it back. saveControlValues() gets
 * its target once, turns each registered control into text with storedValue() and writes it under
 * the control's key. loadControlValues() reads the same keys and passes what it finds to
 * restoreValue(), which handles texts and multi-selections itself and leaves numbers to
 * restoreNumber(). Both directions go by the kind in the registry entry, so a kind added to one
 * needs its counterpart in the other.
 */
#include "app/ui/control_values.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

#include "app/settings_store.h"
#include "platform/ui/Form.h"

namespace kalvo {

namespace {

bool isMultiSelection(const QListWidget* list)
{
    const auto mode = list->selectionMode();
    return mode == QAbstractItemView::MultiSelection || mode == QAbstractItemView::ExtendedSelection;
}

QString textOf(const QObject* control)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(control))
        return line->text();
    if (const auto* edit = qobject_cast<const QTextEdit*>(control))
        return edit->toPlainText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    return {};
}

void setTextOf(QObject* control, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->setText(text);
    else if (auto* edit = qobject_cast<QTextEdit*>(control))
        edit->setPlainText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
}

// Stored check values: 0 unchecked, 1 checked, 2 greyed.
int checkValue(Qt::CheckState state)
{
    return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

Qt::CheckState checkState(int value)
{
    return value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

const QAbstractSlider* verticalSlider(const QObject* control)
{
    const auto* slider = qobject_cast<const QAbstractSlider*>(control);
    // Null for a horizontal slider as well as for an object that is no slider, so one test covers
    // both.
    return slider && slider->orientation() == Qt::Vertical ? slider : nullptr;
}

// The casts rely on the entry's kind matching the object's real class. An empty result stands for
// "nothing to store": saveControlValues() then writes DeleteMarker in place of a text.
QString storedValue(const ControlEntry& entry)
{
    const QObject* control = entry.object;
    switch (entry.kind) {
    case ControlKind::TextBox:
        return textOf(control);
    case ControlKind::OptionButton:
        // A chosen button is stored as -1, while one that is not chosen gives the empty result. On
        // restore, every number other than 0 checks the button.
        return static_cast<const QRadioButton*>(control)->isChecked() ? QStringLiteral("-1") : QString();
    case ControlKind::CheckBox:
        return QString::number(checkValue(static_cast<const QCheckBox*>(control)->checkState()));
    case ControlKind::ScrollBar: {
        const QAbstractSlider* slider = verticalSlider(control);
        return slider ? QString::number(slider->value()) : QString();
    }
    case ControlKind::ComboBox:
        return QString::number(static_cast<const QComboBox*>(control)->currentIndex());
    case ControlKind::ListBox: {
        const auto* list = static_cast<const QListWidget*>(control);
        // A multi-selection is stored as a list such as "0,2,5", any other list as its current
        // row, which is -1 when there is none.
        return isMultiSelection(list) ? getSelectedIndices(list) : QString::number(list->currentRow());
    }
    default:
        return {};
    }
}

bool inRange(std::int32_t value, int low, int high)
{
    return value >= low && value <= high;
}

void restoreNumber(const ControlEntry& entry, std::int32_t value)
{
    QObject* control = entry.object;
    switch (entry.kind) {
    case ControlKind::OptionButton:
        static_cast<QRadioButton*>(control)->setChecked(value != 0);
        break;
    case ControlKind::CheckBox:
        if (auto* box = static_cast<QCheckBox*>(control); inRange(value, 0, 2)) {
            const Qt::CheckState state = checkState(value);
            // A greyed value is a state every check box can show.
            if (state == Qt::PartiallyChecked)
                box->setTristate(true);
            box->setCheckState(state);
        }
        break;
    case ControlKind::ScrollBar:
        // verticalSlider() is tested first and is null for anything that is no slider, so
        // minimum() and maximum() are not reached through a null pointer.
        if (auto* slider = qobject_cast<QAbstractSlider*>(control);
            verticalSlider(control) && inRange(value, slider->minimum(), slider->maximum()))
            slider->setValue(value);
        break;
    case ControlKind::ComboBox:
        // -1 is allowed because it is what a save stores for no selection. An index beyond the
        // present entries changes nothing: with three entries the range is -1 to 2, and a stored 5
        // is passed over.
        if (auto* combo = static_cast<QComboBox*>(control); inRange(value, -1, combo->count() - 1))
            combo->setCurrentIndex(value);
        break;
    case ControlKind::ListBox:
        if (auto* list = static_cast<QListWidget*>(control); inRange(value, -1, list->count() - 1))
            list->setCurrentRow(value);
        break;
    default:
        break;
    }
}

void restoreValue(const ControlEntry& entry, const QString& value)
{
    if (entry.kind == ControlKind::TextBox) {
        setTextOf(entry.object, decodeStoredText(value));
        return;
    }
    // Must come before the number is parsed: "0,2,5" is no number and would be dropped, and a
    // single "2" would set the current row instead of the selection.
    if (entry.kind == ControlKind::ListBox) {
        auto* list = static_cast<QListWidget*>(entry.object);
        if (isMultiSelection(list)) {
            setSelectedIndices(list, value);
            return;
        }
    }
    // A value that is no number leaves the control as it is. Blanks need no decoding here, since
    // stored numbers contain none.
    if (const std::optional<std::int32_t> number = storedNumber(value))
        restoreNumber(entry, *number);
}

} // namespace

Result<void> saveControlValues(Form& form, const QString& section, ValuesPlace target)
{
    // Called once, before the loop: for a script each call appends a new step, and all controls of
    // the form belong in the same one. From here on the section to write to is place->section,
    // which for a script is the step's number and not `section`.
    const Result<ValuesTarget> place = openValuesTarget(section, target);
    if (!place)
        return place.error();
    for (const ControlEntry& entry : form.controls().entries()) {
        const QString value = storedValue(entry);
        const QString stored = value.isEmpty() ? DeleteMarker.toString() : encodeStoredText(value);
        const QString key = controlValueKey(entry.name, entry.index);
        // The first failed write ends the save. Keys written before it stay in the file, and for a
        // script the step has already been counted.
        if (auto written = writeIniValue(place->section, key, stored, place->file); !written)
            return written.error();
    }
    return compactIniFile(place->file);
}

void loadControlValues(Form& form, const QString& section, ValuesPlace source)
{
    // Unlike the save, the restore uses `section` as given for both places, so for a script the
    // caller passes the section of the step itself.
    const QString file = valuesSourceFile(source);
    if (file.isEmpty())
        return;
    for (const ControlEntry& entry : form.controls().entries()) {
        const QString value = readIniString(section, controlValueKey(entry.name, entry.index), file);
        // A key that reads as empty leaves its control untouched.
        if (!value.isEmpty())
            restoreValue(entry, value);
    }
}

QString getSelectedIndices(const QListWidget* list)
{
    QStringList indices;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected())
            indices.append(QString::number(row));
    }
    return indices.join(u',');
}

void setSelectedIndices(QListWidget* list, const QString& indices)
{
    // storedSelection() keeps each row below count(), so item() finds an entry for it. Rows are
    // only switched on here; those selected beforehand are not cleared.
    for (const int row : storedSelection(indices, list->count()))
        list->item(row)->setSelected(true);
}

} // namespace kalvo
