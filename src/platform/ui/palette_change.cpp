#include "platform/ui/palette_change.h"

#include <utility>

#include <QEvent>
#include <QWidget>

namespace kalvo {

namespace {

// Lives as the widget's child, so that it goes with the widget.
class PaletteWatch final : public QObject {
public:
    PaletteWatch(QWidget* widget, std::function<void()> renew)
        : QObject(widget)
        , m_renew(std::move(renew))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            m_renew();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_renew;
};

} // namespace

void whenPaletteChanges(QWidget* widget, std::function<void()> renew)
{
    new PaletteWatch(widget, std::move(renew));
}

} // namespace kalvo
