#pragma once

#include <concepts>
#include <functional>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "platform/Prompt.h"

namespace kalvo {

// The language texts: every text the user sees comes from the active language file
// (appState().strLngFile), an INI file in the program folder.

namespace detail {
inline QString lngValue(const QString& value)
{
    return value;
}
inline QString lngValue(QStringView value)
{
    return value.toString();
}
inline QString lngValue(const char* value)
{
    return QString::fromUtf8(value);
}
template<std::integral T>
requires(!std::same_as<T, bool>) QString lngValue(T value)
{
    return QString::number(value);
}
} // namespace detail

// The text replaced placeholder by placeholder: "%1" by the first value, then "%2" by the
// second and so on, each over the whole text as it stands after the previous step. A value
// that holds a later placeholder is therefore filled too, and "%1" also takes the first two
// characters of "%10"; callers with many values keep clear of that.
QString fillPlaceholderList(const QString& text, const QStringList& values);

template<typename... Values> QString fillPlaceholders(const QString& text, const Values&... values)
{
    return fillPlaceholderList(text, QStringList {detail::lngValue(values)...});
}

// The text of the key in the section of the active language file, placeholders filled;
// "" when the file, the section or the key is missing or no file is active. Each look-up
// reads the active file as it is now, so a change of the file shows at the next look-up.
QString getLngTextList(const QString& section, const QString& key, const QStringList& values = {});

template<typename... Values>
QString getLngText(const QString& section, const QString& key, const Values&... values)
{
    return getLngTextList(section, key, QStringList {detail::lngValue(values)...});
}

// The locale of the interface language, named by [Main] "locale" of the active language
// file (the system's locale when it names none): numbers and the list's order follow it.
QLocale interfaceLocale();

// Among the locales that language files name ([Main] "locale"), the one that suits the
// desktop: the first of the desktop's own name, else the first of its language; -1 when
// none does, or when the desktop names no language (the "C" locale).
qsizetype desktopLanguageIndex(const QStringList& localeNames, const QLocale& desktop = QLocale::system());

// Makes the file the active language file and switches Qt's own texts (standard buttons,
// the file and colour dialogs, key names in menus) to its locale.
void activateLanguageFile(const QString& path);

// The language files of the folder: regular files whose name ends in ".lng" exactly (an
// upper-case extension does not count), as full paths in the order of their names.
QStringList listLanguageFiles(const QString& folder);

// Chooses the active language file among those of the program folder: the only one, else
// the one whose [Main] "lngname" equals [Settings] "lng" without regard to case, else the
// user's choice through `askLanguage` (asked while the language of the desktop's locale, or
// the first, is active; it makes its choice the active file and stores its name), or the
// first one when there is no one to ask, whose display name is then stored as [Settings] "lng". Without any
// language file it shows the bilingual error box and ends the program; false is returned only when the ending
// hook let the call return.
bool selectLanguageFile(const std::function<void()>& askLanguage = {});

// The fixed texts of the error box shown when no language file exists.
QString noLanguageFileTitle();
QString noLanguageFileText();

// The caption of a message-box button from [Buttons] ("PromptOK", "PromptCancel",
// "PromptYes", "PromptNo"); "" when the language file lacks it.
QString promptButtonCaption(PromptAnswer answer);

} // namespace kalvo
