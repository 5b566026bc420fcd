#pragma once

#include <functional>

#include <QDialog>
#include <QTimer>

namespace kalvo {

// A modal box that says what the program waits for and offers Cancel (or Esc, or closing
// it; never Return or Space), while it asks its poll every WaitPollInterval whether the wait
// is over; it closes by itself, accepted, once the poll says so.
class WaitBox final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WaitBox)

public:
    // An empty caption keeps the desktop's own.
    WaitBox(const QString& text, const QString& title, const QString& cancelCaption,
        std::function<bool()> poll, QWidget* owner);

private:
    void pollOnce();

    std::function<bool()> m_poll;
    QTimer m_timer;
};

} // namespace kalvo
