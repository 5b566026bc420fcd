/*
 * Builds controls that dialogs share and registers the named ones with the form. Their tags are
 * set explicitly with a "frmInsert" part, whichever form they sit on. The option helpers number
 * buttons from 1 in the order given.
 */
#include "dialogs/ui/detail/DialogParts.h"

#include <QAction>
#include <QButtonGroup>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "controls/ui/NameTextBox.h"
#include "platform/ui/ControlRegistry.h"
#include "platform/ui/Form.h"

namespace kalvo::detail {

QPushButton* createGetPosButton(Form& form, QWidget* parent)
{
    auto* button = form.addControl(new QPushButton(parent), QStringLiteral("cmdGetPos"));
    button->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    setGraphicalButton(button, true);
    setControlTag(button, QStringLiteral("cmdGetPos|frmInsert"));
    return button;
}

QToolButton* createPlaceholderMenu(Form& form, QWidget* parent, NameTextBox* box)
{
    auto* button = form.addControl(new QToolButton(parent), QStringLiteral("cmdSelectEntry"));
    button->setArrowType(Qt::DownArrow);
    setGraphicalButton(button, true);
    setControlTag(button, QStringLiteral("cmdSelectEntry|frmInsert"));
    // The button owns the menu, so both go together.
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("mnuPopup1"));
    auto* blank = form.addControl(menu->addAction(QString()), QStringLiteral("mnuContextBlank"));
    setControlTag(blank, QStringLiteral("mnuContextBlank|frmInsert"));
    // With the box as context, the connection ends when the box is destroyed, so the captured
    // pointer is not used after that.
    QObject::connect(blank, &QAction::triggered, box, [box] { box->setText(QStringLiteral("<Blank>")); });
    QObject::connect(button, &QToolButton::clicked, button,
        [button, menu] { menu->popup(button->mapToGlobal(button->rect().bottomLeft())); });
    return button;
}

QButtonGroup* groupOptions(
    QWidget* owner, std::initializer_list<QAbstractButton*> options, std::function<void(int)> chosen)
{
    auto* group = new QButtonGroup(owner);
    int id = 1;
    for (QAbstractButton* option : options)
        group->addButton(option, id++);
    // Switching from option 1 to 2 signals both buttons; the check passes on just the 2. Changes
    // made by code arrive here too, not just clicks.
    QObject::connect(group, &QButtonGroup::idToggled, owner, [chosen](int which, bool checked) {
        if (checked)
            chosen(which);
    });
    return group;
}

int chosenOption(const QButtonGroup& group)
{
    // checkedId gives -1 while nothing is checked, which becomes option 1.
    return qMax(1, group.checkedId());
}

} // namespace kalvo::detail
