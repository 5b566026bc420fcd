/*
 * Ties the wait cursor and the disabled buttons to the object's lifetime, remembering just the
 * buttons it disabled itself.
 */
#include "dialogs/ui/detail/BusyState.h"

#include <QApplication>
#include <QCursor>

namespace kalvo::detail {

BusyState::BusyState(std::initializer_list<QWidget*> buttons)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    for (QWidget* button : buttons) {
        // A button that is disabled already stays so afterwards.
        if (button && button->isEnabled()) {
            button->setEnabled(false);
            m_disabled.emplace_back(button);
        }
    }
}

BusyState::~BusyState()
{
    for (const QPointer<QWidget>& button : m_disabled) {
        // The guarded pointer is null when the button was destroyed in the meantime.
        if (button)
            button->setEnabled(true);
    }
    // Override cursors stack, so this takes back one level.
    QApplication::restoreOverrideCursor();
}

} // namespace kalvo::detail
