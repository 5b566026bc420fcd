#pragma once

#include <QString>
#include <QStringList>

namespace kalvo {

// Where a control finds its language text.
struct LanguageKey final {
    QString section;
    QString key;
    bool operator==(const LanguageKey&) const = default;
};

// The key and section that a control's Tag selects: no Tag, the control's name (in
// [Buttons] for a command button); "key|section"; a Tag beginning with "frm" in any case
// names the section of the control's name; any other Tag is the key in the window section.
LanguageKey languageKeyOf(
    const QString& tag, const QString& controlName, const QString& windowSection, bool commandButton);

// The key and section of a list-view column header from its Tag ("key|section", or the key
// in the window section); an empty Tag gives an empty key.
LanguageKey columnHeaderKey(const QString& tag, const QString& windowSection);

// The tooltip of a toolbar button: the first text found under the button key, the toolbar
// name followed by the key, "mnu" followed by the key (all in the window section), then the
// key in [Buttons]; every "&" removed.
QString toolbarButtonToolTip(
    const QString& windowSection, const QString& toolbarName, const QString& buttonKey);

// The text of a drop-down item of a toolbar button: the toolbar name followed by the item
// key, else "mnu" followed by the item key, in the window section; "&" kept.
QString dropDownItemText(const QString& windowSection, const QString& toolbarName, const QString& itemKey);

// The items of a list kept in the language file: the texts of the key followed by "-1",
// "-2" and so on up to the first empty one.
QStringList languageListItems(const QString& section, const QString& key);

// The text without its access-key markers: a single "&" goes, "&&" becomes one "&".
QString withoutAccessKeys(const QString& text);

} // namespace kalvo
