#pragma once

#include <vector>

#include <QString>
#include <QVariant>

class QObject;

namespace kalvo {

// The kinds of control that translation, dialog persistence and the standard dressing
// tell apart.
enum class ControlKind {
    TextBox,
    OptionButton,
    CheckBox,
    ComboBox,
    ListBox,
    ScrollBar,
    CommandButton,
    Label,
    Frame,
    MenuItem,
    ToolBar,
    TabStrip,
    ListView,
    Other,
};

// Styles of a toolbar button (the dynamic property "buttonStyle" of its action).
enum class ToolButtonStyle {
    Default = 0,
    Check = 1,
    ButtonGroup = 2,
    Separator = 3,
    Placeholder = 4,
    DropDown = 5
};

// Styles of a combo box (the dynamic property "comboStyle"); editable boxes default to
// DropDownCombo, the others to DropDownList.
enum class ComboStyle { DropDownCombo = 0, Simple = 1, DropDownList = 2 };

struct ControlEntry final {
    QObject* object = nullptr;
    ControlKind kind = ControlKind::Other;
    QString name;
    // -1 for a control that belongs to no control array.
    int index = -1;
};

// Every control of one window in the window's control order, findable by its name and
// index without regard to case. The object name of a control is its name, or for an
// element of a control array "name(index)", since these names are the keys of settings,
// script steps and language texts.
class ControlRegistry final {
public:
    // Registers the control, sets its object name and returns it. The kind follows from
    // the control's class unless given.
    QObject* add(QObject* control, const QString& name, int index = -1);
    QObject* add(QObject* control, const QString& name, int index, ControlKind kind);

    const std::vector<ControlEntry>& entries() const { return m_entries; }
    const ControlEntry* entry(QStringView name, int index = -1) const;
    QObject* find(QStringView name, int index = -1) const;
    template<typename T> T* get(QStringView name, int index = -1) const
    {
        return qobject_cast<T*>(find(name, index));
    }
    // The indices of a control array in registration order.
    std::vector<int> indices(QStringView name) const;

    static ControlKind kindOf(const QObject* control);

private:
    std::vector<ControlEntry> m_entries;
};

// The Tag of a control: a free text the program keeps on it (the dynamic property "tag").
QString controlTag(const QObject* control);
void setControlTag(QObject* control, const QString& tag);

// A command button in picture style shows a picture; an empty caption then lets
// translation put the text into its tooltip instead (the dynamic property "graphical").
bool isGraphicalButton(const QObject* control);
void setGraphicalButton(QObject* control, bool graphical);

ComboStyle comboStyle(const QObject* combo);

} // namespace kalvo
