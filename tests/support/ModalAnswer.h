#pragma once

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace kalvo::test {

// Answers the modal window of that object name once it is the active modal widget: runs
// the script on it, which closes it. It stops looking when it goes out of scope, so a
// window that never opens leaves nothing behind.
class ModalAnswer final {
public:
    ModalAnswer(const char* name, std::function<void(QWidget*)> script)
        : m_name(QString::fromLatin1(name))
        , m_script(std::move(script))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != m_name)
                return;
            m_timer.stop();
            m_answered = true;
            m_script(modal);
        });
        m_timer.start(1);
    }

    bool answered() const { return m_answered; }

private:
    QString m_name;
    std::function<void(QWidget*)> m_script;
    QTimer m_timer;
    bool m_answered = false;
};

} // namespace kalvo::test
