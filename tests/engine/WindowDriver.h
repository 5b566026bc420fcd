#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace kalvo::test {

// Runs `action` on the visible top-level window of that object name as soon as it is shown.
// A window under test runs its own modal loop, which processes the timer; the timer gives
// up after `patience` milliseconds, so a window that never opens fails the test's own check
// instead of leaving a timer behind.
inline void whenShown(const QString& name, std::function<void(QWidget*)> action, int patience = 5000)
{
    auto* timer = new QTimer;
    timer->setInterval(0);
    auto* waited = new int(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, name, action, patience] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->objectName() == name) {
                timer->stop();
                timer->deleteLater();
                delete waited;
                action(window);
                return;
            }
        }
        if (++*waited > patience) {
            timer->stop();
            timer->deleteLater();
            delete waited;
        }
    });
    timer->start(1);
}

} // namespace kalvo::test
