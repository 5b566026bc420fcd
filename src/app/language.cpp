#include "app/language.h"

#include <algorithm>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "app/AppState.h"
#include "app/product.h"
#include "app/program_exit.h"
#include "app/settings_catalogue.h"
#include "app/settings_store.h"
#include "core/replace_text.h"
#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo {

QString fillPlaceholderList(const QString& text, const QStringList& values)
{
    QString result = text;
    for (qsizetype n = 0; n < values.size(); ++n)
        result = replaceText(result, u'%' + QString::number(n + 1), values[n], 1, ReplaceAll, 0);
    return result;
}

QString getLngTextList(const QString& section, const QString& key, const QStringList& values)
{
    const QString& file = appState().strLngFile;
    if (file.isEmpty())
        return {};
    return fillPlaceholderList(readIniString(section, key, file), values);
}

QLocale interfaceLocale()
{
    const QString name = getLngText(QStringLiteral("Main"), QStringLiteral("locale"));
    return name.isEmpty() ? QLocale::system() : QLocale(name);
}

qsizetype desktopLanguageIndex(const QStringList& localeNames, const QLocale& desktop)
{
    if (desktop.language() == QLocale::C || desktop.language() == QLocale::AnyLanguage)
        return -1;
    for (qsizetype i = 0; i < localeNames.size(); ++i) {
        if (QLocale(localeNames[i]).name() == desktop.name())
            return i;
    }
    for (qsizetype i = 0; i < localeNames.size(); ++i) {
        if (!localeNames[i].isEmpty() && QLocale(localeNames[i]).language() == desktop.language())
            return i;
    }
    return -1;
}

namespace {

// Qt's translations of its own texts for the locale; the one installed before gives way.
void switchQtTranslations(const QLocale& locale)
{
    static QPointer<QTranslator> installed;
    auto translator = std::make_unique<QTranslator>();
    const bool found = translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (installed && found && installed->filePath() == translator->filePath())
        return;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Without Qt's texts for the language they stay in English, Qt's own language.
    if (!found)
        return;
    translator->setParent(QCoreApplication::instance());
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
}

} // namespace

void activateLanguageFile(const QString& path)
{
    appState().strLngFile = path;
    switchQtTranslations(interfaceLocale());
}

// The platform's own windows (file operations, folder browser, prompts) sit below the language
// module and take their texts through this look-up.
[[maybe_unused]] const bool languageLookupInstalled = (setLanguageTextLookup(&getLngTextList), true);

QStringList listLanguageFiles(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    // QDir's name filters ignore case; the extension must be in lower case.
    names.removeIf([](const QString& name) { return !name.endsWith(u".lng", Qt::CaseSensitive); });
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (fileExists(path))
            paths.append(path);
    }
    return paths;
}

QString noLanguageFileTitle()
{
    return QStringLiteral("Fehler/Error");
}

QString noLanguageFileText()
{
    const QString product = ProductName.toString();
    return QStringLiteral(
               "Es wurden keine Sprachdateien im Programmverzeichnis gefunden. Bitte installieren Sie ")
        + product
        + QStringLiteral(" erneut.\n\nNo language files found in the application directory. Please install ")
        + product + QStringLiteral(" again.");
}

namespace {

QString displayName(const QString& languageFile)
{
    return readIniString(QStringLiteral("Main"), QStringLiteral("lngname"), languageFile);
}

QString fileMatchingSettings(const QStringList& files)
{
    const QString wanted = Settings::languageName().toLower();
    for (const QString& file : files) {
        if (displayName(file).toLower() == wanted)
            return file;
    }
    return {};
}

// The language file of the desktop's locale, else the first.
QString desktopLanguageFile(const QStringList& files)
{
    QStringList locales;
    for (const QString& file : files)
        locales.append(readIniString(QStringLiteral("Main"), QStringLiteral("locale"), file));
    const qsizetype index = desktopLanguageIndex(locales);
    return files.value(std::max<qsizetype>(index, 0));
}

} // namespace

bool selectLanguageFile(const std::function<void()>& askLanguage)
{
    const QStringList files = listLanguageFiles(appState().strAppPath);
    if (files.isEmpty()) {
        prompts().ask(PromptRequest {noLanguageFileText(), noLanguageFileTitle(), PromptButtons::Ok,
            PromptIcon::Critical, PromptAnswer::Ok});
        endProgram(1);
        return false;
    }
    if (files.size() == 1) {
        activateLanguageFile(files.front());
        return true;
    }
    QString chosen = fileMatchingSettings(files);
    if (chosen.isEmpty() && askLanguage) {
        // The question opens on the language of the desktop, which is active while it is asked.
        activateLanguageFile(desktopLanguageFile(files));
        askLanguage();
        if (files.contains(appState().strLngFile))
            return true;
    }
    if (chosen.isEmpty()) {
        // The first language is taken and remembered, as the options dialog does when it
        // opens on it; a failed write only means the same choice is made next time.
        chosen = files.front();
        (void)Settings::setLanguageName(displayName(chosen));
    }
    activateLanguageFile(chosen);
    return true;
}

QString promptButtonCaption(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Ok:
        return getLngText(QStringLiteral("Buttons"), QStringLiteral("PromptOK"));
    case PromptAnswer::Cancel:
        return getLngText(QStringLiteral("Buttons"), QStringLiteral("PromptCancel"));
    case PromptAnswer::Yes:
        return getLngText(QStringLiteral("Buttons"), QStringLiteral("PromptYes"));
    case PromptAnswer::No:
        return getLngText(QStringLiteral("Buttons"), QStringLiteral("PromptNo"));
    }
    return {};
}

} // namespace kalvo
