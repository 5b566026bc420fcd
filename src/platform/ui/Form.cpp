#include "platform/ui/Form.h"

#include <map>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "platform/ui/screen_fit.h"

namespace kalvo {

namespace {

std::map<std::type_index, Form*>& loadedForms()
{
    static std::map<std::type_index, Form*> forms;
    return forms;
}

} // namespace

// Turns the window's show and close events into the form's activation and unload.
class Form::EventWatcher final : public QObject {
public:
    explicit EventWatcher(Form* form)
        : QObject(form->formWindow())
        , m_form(form)
    { }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_form->formWindow())
            return false;
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            m_form->runActivate();
        } else if (event->type() == QEvent::Move) {
            m_form->noteMove();
        } else if (event->type() == QEvent::Close) {
            if (!m_form->runClose()) {
                event->ignore();
                return true;
            }
        }
        return false;
    }

private:
    Form* m_form;
};

Form::Form(QWidget* window, QString formName)
    : m_window(window)
    , m_formName(std::move(formName))
{
    m_window->setObjectName(m_formName);
    // Every window of the program is a form or opens over one.
    keepWindowsOnScreen();
    m_watcher = new EventWatcher(this);
    m_window->installEventFilter(m_watcher);
}

Form::~Form()
{
    // The window outlives this part of the object while it is destroyed; it must not call
    // back into a form that is gone.
    m_window->removeEventFilter(m_watcher);
    delete m_watcher;
    FormLoader::remove(this);
}

void Form::runLoad()
{
    formLoad();
}

void Form::runActivate()
{
    ++m_activations;
    formActivate();
}

bool Form::runClose()
{
    if (m_unloading)
        return true;
    bool cancel = false;
    formQueryUnload(cancel);
    if (cancel)
        return false;
    m_unloading = true;
    formUnload();
    FormLoader::remove(this);
    m_window->deleteLater();
    return true;
}

QPoint Form::framePlace() const
{
    return m_framePlace.value_or(m_window->pos());
}

void Form::moveFrameTo(const QPoint& place)
{
    // A window that has no native window yet is framed around the corner it was moved to.
    m_window->move(place);
    m_framePlace = place;
}

// A move of the shown window is the window system's report of where it framed or moved it,
// or the program's own move; both state the frame's corner. A hidden window is unframed, and
// what it reports then is where its own corner went.
void Form::noteMove()
{
    if (m_window->isVisible())
        m_framePlace = m_window->pos();
}

void Form::unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    formUnload();
    FormLoader::remove(this);
    if (auto* dialog = qobject_cast<QDialog*>(m_window))
        dialog->done(QDialog::Rejected);
    m_window->hide();
    m_window->deleteLater();
}

void FormLoader::unloadAll()
{
    while (!loadedForms().empty())
        loadedForms().begin()->second->unload();
    // The windows are gone when this returns (outside their own event handlers), so a
    // later load starts afresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Form* FormLoader::find(std::type_index type)
{
    const auto it = loadedForms().find(type);
    return it == loadedForms().end() ? nullptr : it->second;
}

void FormLoader::add(std::type_index type, Form* form)
{
    loadedForms()[type] = form;
}

void FormLoader::remove(Form* form)
{
    auto& forms = loadedForms();
    for (auto it = forms.begin(); it != forms.end(); ++it) {
        if (it->second == form) {
            forms.erase(it);
            return;
        }
    }
}

} // namespace kalvo
