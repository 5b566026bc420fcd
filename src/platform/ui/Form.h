#pragma once

#include <functional>
#include <optional>
#include <typeindex>

#include <QPoint>
#include <QString>

#include "platform/ui/ControlRegistry.h"

class QWidget;

namespace kalvo {

// What every window of the program shares: its form name (the key of its language
// section and settings), its registry of controls, its Tag, and three distinct steps of
// its life: load (once, when it is first used), activation (each time it is shown) and
// unload (when it closes; the next use loads it afresh).
class Form {
public:
    Form(QWidget* window, QString formName);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const QString& formName() const { return m_formName; }
    QWidget* formWindow() const { return m_window; }
    ControlRegistry& controls() { return m_controls; }
    const ControlRegistry& controls() const { return m_controls; }

    template<typename W> W* addControl(W* control, const QString& name, int index = -1)
    {
        m_controls.add(control, name, index);
        return control;
    }

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // Where the window stands on the screen, to be stored: the top left corner of its frame.
    // A window system that frames windows tells a window's corner as the frame's only while
    // the window is framed and the program has caught up with it; a window hidden (and so
    // unframed) or being framed just now tells its own corner, or the frame's less the frame.
    // So the place is the one last reported for the shown window, or the one the program last
    // gave it, whichever came later.
    QPoint framePlace() const;
    // Puts the top left corner of the window's frame at `place`, for a window not shown yet:
    // the window system frames it around that corner.
    void moveFrameTo(const QPoint& place);

    // Hides the window and releases it; formUnload runs first.
    void unload();
    bool isUnloading() const { return m_unloading; }
    // True during the first activation after the load.
    bool isFirstActivation() const { return m_activations == 1; }

protected:
    virtual void formLoad() { }
    virtual void formActivate() { }
    // Set `cancel` to keep the window open when the user closes it.
    virtual void formQueryUnload(bool& cancel) { }
    virtual void formUnload() { }

private:
    friend class FormLoader;
    class EventWatcher;

    void runLoad();
    void runActivate();
    bool runClose();
    void noteMove();

    QWidget* m_window;
    QString m_formName;
    QString m_tag;
    std::optional<QPoint> m_framePlace;
    ControlRegistry m_controls;
    EventWatcher* m_watcher = nullptr;
    int m_activations = 0;
    bool m_unloading = false;
};

// Creates each form once, on first use, and forgets it when it unloads.
class FormLoader final {
public:
    template<typename F> static F& load()
    {
        if (Form* existing = find(typeid(F)))
            return static_cast<F&>(*existing);
        auto* form = new F();
        add(typeid(F), form);
        form->runLoad();
        return *form;
    }

    template<typename F> static F* loaded() { return static_cast<F*>(find(typeid(F))); }

    template<typename F> static void unload()
    {
        if (Form* form = find(typeid(F)))
            form->unload();
    }

    // Loads the dialog F, lets `prepare` set it up, shows it modally over `owner` and unloads
    // it when it closes.
    template<typename F> static void showModal(QWidget* owner, const std::function<void(F&)>& prepare = {})
    {
        F& window = load<F>();
        if (prepare)
            prepare(window);
        if (owner)
            window.setParent(owner, window.windowFlags());
        window.exec();
        unload<F>();
    }

    // Unloads every loaded form and releases its window (tests, and the end of the run).
    static void unloadAll();

private:
    friend class Form;
    static Form* find(std::type_index type);
    static void add(std::type_index type, Form* form);
    static void remove(Form* form);
};

} // namespace kalvo
