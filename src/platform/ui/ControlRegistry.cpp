/*
 * Keeps a list of controls under a name and an index, so that code can find them by these instead
 * of by pointer. add works out a control's kind from its Qt class unless the caller gives one,
 * sets its object name and appends an entry; entry, find and indices then search that list in
 * order, ignoring the case of names. The free functions at the end need no registry: they keep
 * extra values as properties on the Qt object itself.
 */
#include "platform/ui/ControlRegistry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

namespace kalvo {

// The first match wins, so derived classes must be tested before their bases: check boxes and
// radio buttons before QAbstractButton, QListWidget before QAbstractItemView. The QFrame test
// comes late because labels, text edits and item views are frames too. A null control matches
// nothing and gives Other.
ControlKind ControlRegistry::kindOf(const QObject* control)
{
    if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QTextEdit*>(control)
        || qobject_cast<const QPlainTextEdit*>(control))
        return ControlKind::TextBox;
    if (qobject_cast<const QRadioButton*>(control))
        return ControlKind::OptionButton;
    if (qobject_cast<const QCheckBox*>(control))
        return ControlKind::CheckBox;
    if (qobject_cast<const QAbstractButton*>(control))
        return ControlKind::CommandButton;
    if (qobject_cast<const QComboBox*>(control))
        return ControlKind::ComboBox;
    if (qobject_cast<const QListWidget*>(control))
        return ControlKind::ListBox;
    if (qobject_cast<const QAbstractItemView*>(control))
        return ControlKind::ListView;
    if (qobject_cast<const QAbstractSlider*>(control))
        return ControlKind::ScrollBar;
    if (qobject_cast<const QLabel*>(control))
        return ControlKind::Label;
    if (qobject_cast<const QToolBar*>(control))
        return ControlKind::ToolBar;
    if (qobject_cast<const QTabBar*>(control) || qobject_cast<const QTabWidget*>(control))
        return ControlKind::TabStrip;
    if (qobject_cast<const QGroupBox*>(control) || qobject_cast<const QFrame*>(control))
        return ControlKind::Frame;
    // A menu with items of its own is a menu item of the menu bar or of another menu.
    if (qobject_cast<const QAction*>(control) || qobject_cast<const QMenu*>(control))
        return ControlKind::MenuItem;
    return ControlKind::Other;
}

QObject* ControlRegistry::add(QObject* control, const QString& name, int index)
{
    return add(control, name, index, kindOf(control));
}

QObject* ControlRegistry::add(QObject* control, const QString& name, int index, ControlKind kind)
{
    // A negative index marks a control that is not part of an array: "Save" stays "Save", while
    // index 2 gives "Save(2)".
    control->setObjectName(index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index));
    m_entries.push_back(ControlEntry {control, kind, name, index});
    return control;
}

// The index must match exactly, so a search with -1 does not find "Save(2)". If a name and index
// were added twice, the first entry is returned.
const ControlEntry* ControlRegistry::entry(QStringView name, int index) const
{
    for (const ControlEntry& e : m_entries) {
        if (e.index == index && name.compare(e.name, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

QObject* ControlRegistry::find(QStringView name, int index) const
{
    const ControlEntry* e = entry(name, index);
    return e ? e->object : nullptr;
}

// The indices come in the order of adding, not sorted, and controls with a negative index are left
// out.
std::vector<int> ControlRegistry::indices(QStringView name) const
{
    std::vector<int> result;
    for (const ControlEntry& e : m_entries) {
        if (e.index >= 0 && name.compare(e.name, Qt::CaseInsensitive) == 0)
            result.push_back(e.index);
    }
    return result;
}

QString controlTag(const QObject* control)
{
    // A control without the property gives an empty string, as a null one does; the setter needs a
    // real object.
    return control ? control->property("tag").toString() : QString();
}

void setControlTag(QObject* control, const QString& tag)
{
    control->setProperty("tag", tag);
}

bool isGraphicalButton(const QObject* control)
{
    return control && control->property("graphical").toBool();
}

void setGraphicalButton(QObject* control, bool graphical)
{
    control->setProperty("graphical", graphical);
}

ComboStyle comboStyle(const QObject* combo)
{
    // An explicit property wins over the widget's state; without it, an editable QComboBox counts
    // as DropDownCombo and anything else as DropDownList.
    const QVariant style = combo->property("comboStyle");
    if (style.isValid())
        return static_cast<ComboStyle>(style.toInt());
    const auto* box = qobject_cast<const QComboBox*>(combo);
    return box && box->isEditable() ? ComboStyle::DropDownCombo : ComboStyle::DropDownList;
}

} // namespace kalvo
