/*
 * Derives an 8.3 alias for a file name from the names now in its folder, and stores nothing.
 * getShortName lists the folder and hands the names to shortNameAlias, which first gives the names
 * that already fit their upper-case form and then numbers the rest. Both passes share one set of
 * taken aliases and stop at the wanted name. Adding or removing a file can therefore change the
 * alias of another.
 */
#include "platform/short_name.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "platform/file_system.h"
#include "platform/language_lookup.h"

namespace kalvo {

namespace {

bool allowedInShortName(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
        return true;
    return QStringView(u"!#$%&'()-@^_`{}~").contains(c);
}

bool fitsShortName(const QString& name)
{
    // With no dot both searches give -1 and the name passes; two dots or more fail.
    const qsizetype dot = name.indexOf(u'.');
    if (dot != name.lastIndexOf(u'.'))
        return false;
    const QString base = dot < 0 ? name : name.first(dot);
    const QString ext = dot < 0 ? QString() : name.sliced(dot + 1);
    if (base.isEmpty() || base.size() > 8 || ext.size() > 3 || (dot >= 0 && ext.isEmpty()))
        return false;
    return std::all_of(base.begin(), base.end(), allowedInShortName)
        && std::all_of(ext.begin(), ext.end(), allowedInShortName);
}

// Alias texts hold ASCII characters only.
QString asciiUpper(QString text)
{
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return text;
}

// The characters of a name part as an alias may hold them, in upper case.
QString cleanPart(const QString& part)
{
    // Decomposition splits an accented letter into the plain letter and a combining mark, which
    // the loop drops, so "é" ends as "E".
    const QString decomposed = part.normalized(QString::NormalizationForm_D);
    QString clean;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c == u' ' || c == u'.' || c.unicode() < 32)
            continue;
        // A character made of two surrogates adds one "_", since its low half is skipped.
        if (allowedInShortName(c))
            clean.append(c);
        else if (!c.isLowSurrogate())
            clean.append(u'_');
    }
    return asciiUpper(clean);
}

struct AliasParts {
    QString base;
    QString ext;
};

AliasParts aliasParts(const QString& name)
{
    // Without this, ".profile" would have an empty base and the extension "PRO"; now its base is
    // "PROFILE".
    qsizetype first = 0;
    while (first < name.size() && name[first] == u'.')
        ++first;
    const QString rest = name.sliced(first);
    const qsizetype dot = rest.lastIndexOf(u'.');
    if (dot < 0)
        return {cleanPart(rest), {}};
    return {cleanPart(rest.first(dot)), cleanPart(rest.sliced(dot + 1)).left(3)};
}

QString numberedAlias(const AliasParts& parts, const QSet<QString>& taken)
{
    for (int number = 1;; ++number) {
        const QString tail = u'~' + QString::number(number);
        // Base and tail stay within eight characters: "LONGNAME" gives "LONGNA~1", but "LONGN~10"
        // at number 10.
        QString alias = parts.base.left(8 - tail.size()) + tail;
        if (!parts.ext.isEmpty())
            alias += u'.' + parts.ext;
        if (!taken.contains(alias))
            return alias;
    }
}

} // namespace

QString shortNameAlias(const QString& name, const QStringList& folderNames)
{
    QStringList names = folderNames;
    if (!names.contains(name))
        names.append(name);
    // Sorted names make the numbers independent of the order in which the folder is listed.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    QSet<QString> taken;
    QSet<QString> ownAlias;
    for (const QString& other : names) {
        const QString upper = asciiUpper(other);
        // Of "README" and "Readme", the first in sort order keeps "README"; the other is numbered
        // below as "README~1".
        if (fitsShortName(other) && !taken.contains(upper)) {
            taken.insert(upper);
            ownAlias.insert(other);
            if (other == name)
                return upper;
        }
    }
    for (const QString& other : names) {
        if (ownAlias.contains(other))
            continue;
        const QString alias = numberedAlias(aliasParts(other), taken);
        if (other == name)
            return alias;
        taken.insert(alias);
    }
    // Not reached, because `name` is in the list and one of the loops returns at it.
    return {};
}

Result<QString> getShortName(const QString& path)
{
    if (!fileExists(path))
        return Error {ErrorCode::PathAccess, path,
            platformMessage(QStringLiteral("FileMissing"), QStringLiteral("The file does not exist"))};
    const QFileInfo info(path);
    const QStringList names = info.dir().entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    return shortNameAlias(info.fileName(), names);
}

} // namespace kalvo
