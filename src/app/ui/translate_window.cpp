/*
 * Puts the active language's texts on a window by walking its registered controls. For each entry
 * a language key is derived from tag, name and section, the text is looked up, and the kind of
 * control decides whether it becomes a caption, a tooltip, column headers, tab texts or list
 * items. The window caption follows, and the window rule comes last so that its values override
 * what the general pass has set. In the general pass an empty text means "not translated" and
 * leaves the control alone.
 */
#include "app/ui/translate_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include "app/language.h"
#include "app/language_keys.h"
#include "app/window_rules.h"
#include "platform/ui/Form.h"

namespace kalvo {

namespace {

// Qt has no common base with a caption setter, so the control's real class picks the call. An
// object of another class is left unchanged without an error.
void setCaption(QObject* control, const QString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setText(text);
    else if (auto* menu = qobject_cast<QMenu*>(control))
        menu->setTitle(text);
}

void setToolTip(QObject* control, const QString& text)
{
    if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setToolTip(text);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setToolTip(text);
}

void translateColumns(QAbstractItemView* view, const QString& windowSection)
{
    QAbstractItemModel* model = view->model();
    // Each view carries its language tags in a property, one per column in model order. The loop
    // stops at the shorter of tags and columns: three tags on a model with five columns leave the
    // last two headers as they are. An empty tag skips its column but keeps the count in step.
    const QStringList tags = view->property("columnTags").toStringList();
    if (!model)
        return;
    for (int column = 0; column < tags.size() && column < model->columnCount(); ++column) {
        if (tags[column].isEmpty())
            continue;
        const LanguageKey key = columnHeaderKey(tags[column], windowSection);
        const QString text = getLngText(key.section, key.key);
        if (!text.isEmpty())
            model->setHeaderData(column, Qt::Horizontal, text);
    }
}

// Buttons of other styles are passed over completely by translateToolBar, so neither their tooltip
// nor a menu attached to them is touched.
bool hasToolTipStyle(const QAction* action)
{
    const auto style = static_cast<ToolButtonStyle>(action->property("buttonStyle").toInt());
    return style == ToolButtonStyle::Default || style == ToolButtonStyle::Check
        || style == ToolButtonStyle::DropDown;
}

void translateToolBar(QToolBar* bar, const QString& toolbarName, const QString& windowSection)
{
    for (QAction* action : bar->actions()) {
        if (action->isSeparator() || !hasToolTipStyle(action))
            continue;
        const QString key = action->property("key").toString();
        const QString tip = toolbarButtonToolTip(windowSection, toolbarName, key);
        if (!tip.isEmpty())
            action->setToolTip(tip);
        // The menu of a drop-down button is translated here, through each item's own "key"
        // property and the toolbar's name.
        if (static_cast<ToolButtonStyle>(action->property("buttonStyle").toInt()) != ToolButtonStyle::DropDown
            || !action->menu())
            continue;
        for (QAction* item : action->menu()->actions()) {
            const QString text
                = dropDownItemText(windowSection, toolbarName, item->property("key").toString());
            if (!text.isEmpty())
                item->setText(text);
        }
    }
}

void translateTabs(QObject* control, const QString& windowSection)
{
    // A QTabWidget is not itself a QTabBar, so its inner bar is used. The language key sits in the
    // tab's data rather than in its position, which lets tabs be moved or inserted without
    // changing the texts they get.
    QTabBar* bar = qobject_cast<QTabBar*>(control);
    if (auto* tabs = qobject_cast<QTabWidget*>(control))
        bar = tabs->tabBar();
    if (!bar)
        return;
    for (int tab = 0; tab < bar->count(); ++tab) {
        const QString text = getLngText(windowSection, bar->tabData(tab).toString());
        if (!text.isEmpty())
            bar->setTabText(tab, text);
    }
}

void fillFromLanguage(QObject* control, const LanguageKey& key)
{
    // A language without this list keeps the items already there. Otherwise the old items go, with
    // any data attached to them, and the first entry becomes current. A selection made earlier is
    // lost, and slots connected to the selection signals may run during the refill.
    const QStringList items = languageListItems(key.section, key.key);
    if (items.isEmpty())
        return;
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(0);
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        list->clear();
        list->addItems(items);
        list->setCurrentRow(0);
    }
}

bool takesCaption(ControlKind kind)
{
    switch (kind) {
    case ControlKind::CommandButton:
    case ControlKind::OptionButton:
    case ControlKind::CheckBox:
    case ControlKind::Label:
    case ControlKind::Frame:
    case ControlKind::MenuItem:
        return true;
    default:
        return false;
    }
}

void translateControl(const ControlEntry& entry, const QString& windowSection)
{
    QObject* control = entry.object;
    const LanguageKey key = languageKeyOf(
        controlTag(control), entry.name, windowSection, entry.kind == ControlKind::CommandButton);
    QString text = getLngText(key.section, key.key);
    // Menu items that the window's own section does not name fall back to the common "Menus"
    // section under the same key.
    if (text.isEmpty() && entry.kind == ControlKind::MenuItem)
        text = getLngText(QStringLiteral("Menus"), key.key);
    if (!text.isEmpty() && takesCaption(entry.kind)) {
        // A picture button without text gets its text as a tooltip, so the picture stays alone on
        // the button. Access keys are removed because a tooltip would show the ampersand. The
        // button's text remains empty, so a later change of language takes this same branch again.
        const auto* button = qobject_cast<QAbstractButton*>(control);
        if (entry.kind == ControlKind::CommandButton && isGraphicalButton(control) && button
            && button->text().isEmpty())
            setToolTip(control, withoutAccessKeys(text));
        else
            setCaption(control, text);
    }
    // The kind stored with the entry is relied on for the casts below: a control registered as
    // ListView must be a QAbstractItemView, and one registered as ToolBar a QToolBar.
    switch (entry.kind) {
    case ControlKind::ListView:
        translateColumns(static_cast<QAbstractItemView*>(control), windowSection);
        break;
    case ControlKind::ToolBar:
        translateToolBar(static_cast<QToolBar*>(control), entry.name, windowSection);
        break;
    case ControlKind::TabStrip:
        translateTabs(control, windowSection);
        break;
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
        fillFromLanguage(control, key);
        break;
    default:
        break;
    }
}

void applyWindowRule(Form& form, const WindowRule& rule)
{
    // Unlike the texts of the general pass, an empty caption is set too; only a rule without a
    // caption keeps the title.
    if (rule.caption)
        form.formWindow()->setWindowTitle(*rule.caption);
    for (const ControlTextRule& text : rule.controls) {
        // Name and index together pick the control, as with "cmdCopyData" 1 and 2. A control the
        // window does not have is skipped, and the remaining texts are still applied.
        QObject* control = form.controls().find(text.name, text.index);
        if (!control)
            continue;
        if (text.target == ControlTextRule::Target::ToolTip)
            setToolTip(control, text.text);
        else
            setCaption(control, text.text);
    }
}

} // namespace

void setLanguage(Form& form, const QString& section)
{
    const QString windowSection = section.isEmpty() ? form.formName() : section;
    for (const ControlEntry& entry : form.controls().entries())
        translateControl(entry, windowSection);
    const QString caption = getLngText(windowSection, QStringLiteral("Caption"));
    if (!caption.isEmpty())
        form.formWindow()->setWindowTitle(caption);
    applyWindowRule(form, windowRule(windowSection));
}

} // namespace kalvo
