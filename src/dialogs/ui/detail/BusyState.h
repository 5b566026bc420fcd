#pragma once

#include <initializer_list>
#include <vector>

#include <QPointer>
#include <QWidget>

namespace kalvo::detail {

// The hourglass and disabled buttons around one engine call: the wait cursor is shown and
// the buttons disabled while the object lives, and both are put back on every way out.
class BusyState final {
public:
    explicit BusyState(std::initializer_list<QWidget*> buttons);
    ~BusyState();
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

private:
    std::vector<QPointer<QWidget>> m_disabled;
};

} // namespace kalvo::detail
