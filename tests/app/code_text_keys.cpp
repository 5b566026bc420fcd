/*
 * Finds the language keys that C++ sources ask for by matching patterns against their text,
 * without compiling anything. The scan of one file first rewrites wrapped literals as plain ones
 * and collects the string constants, because the later patterns and the resolving of sections rely
 * on both. It then gathers direct look-ups, platform messages and calls through wrapper functions.
 * The scan of a tree reads its files before it scans the first one, since a wrapper defined in one
 * file may be called in another.
 */
#include "code_text_keys.h"

#include <algorithm>

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace kalvo::test {

namespace {

// The group captures nothing, so a pattern that embeds it keeps its capture numbers; the back
// references \2 and \3 in sectionAndKeyWrappers() depend on that.
const QString LookupFunction = QStringLiteral(R"re((?:getLngText|getLngTextList|platformLanguageText))re");
// A section argument: a literal or the name of a string constant.
const QString SectionArgument = QStringLiteral(R"re(("[^"\\]*"|\w+))re");
// What follows a key literal: the end of the argument, or the rest of a key built at run time.
const QString KeyEnd = QStringLiteral(R"re(\s*([,)]|\.arg\b|\+))re");

// The source with every wrapped literal (QStringLiteral("x"), u"x" and the like) as a plain
// "x", so that one pattern finds every spelling.
QString plainLiterals(QString source)
{
    static const QRegularExpression wrapped(QStringLiteral(
        R"re(\b(?:QStringLiteral|QLatin1String|QLatin1StringView|QStringView|QString::fromLatin1|QString::fromUtf8|QString::fromUtf16)\(\s*u?("(?:[^"\\]|\\.)*")\s*\))re"));
    static const QRegularExpression utf16(QStringLiteral(R"re(\bu")re"));
    // As an example, getLngText(QStringLiteral("frmX"), u"lblY") becomes getLngText("frmX",
    // "lblY"): the first replacement drops the wrapper, the second the prefix u.
    source.replace(wrapped, QStringLiteral("\\1"));
    return source.replace(utf16, QStringLiteral("\""));
}

// The file's string constants (`const QString Section = "frmX";`); a name given two
// different values is left out, since the scan cannot tell which one a call means.
QHash<QString, QString> stringConstants(const QString& source)
{
    // Matches both name = "x"; and name{"x"}, whatever type stands before the name, so plain
    // assignments count as well.
    static const QRegularExpression constant(
        QStringLiteral(R"re(\b(\w+)\s*(?:=|\{)\s*"([^"\\]*)"\s*[;}])re"));
    QHash<QString, QString> values;
    QSet<QString> ambiguous;
    for (const auto& match : constant.globalMatch(source)) {
        const QString name = match.captured(1);
        // The name is noted here but removed after the loop. Removing it at once would let a third
        // match, as in "x", "y", "y", bring it back as if it were unique.
        if (values.contains(name) && values.value(name) != match.captured(2))
            ambiguous.insert(name);
        values.insert(name, match.captured(2));
    }
    for (const QString& name : ambiguous)
        values.remove(name);
    return values;
}

// Returns the section without its quotes, so "frmX" in quotes gives frmX. A name that is unknown
// or ambiguous gives an empty string, which the callers take as a sign to skip the call.
QString resolvedSection(const QString& argument, const QHash<QString, QString>& constants)
{
    if (argument.startsWith(u'"'))
        return argument.mid(1, argument.size() - 2);
    return constants.value(argument);
}

// The text of adjacent literals as the compiler joins them, for the escapes the sources use.
QString joinedLiterals(const QString& literals)
{
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QString text;
    for (const auto& match : literal.globalMatch(literals)) {
        const QString body = match.captured(1);
        for (qsizetype i = 0; i < body.size(); ++i) {
            // A backslash that ends the body has nothing to escape and is copied like any other
            // character.
            if (body[i] != u'\\' || i + 1 == body.size()) {
                text += body[i];
            } else if (body[i + 1] == u'u' && i + 5 < body.size()) {
                text += QChar(body.mid(i + 2, 4).toUShort(nullptr, 16));
                i += 5;
            } else {
                text += body[++i];
            }
        }
    }
    return text;
}

// Counts the line breaks before the offset and starts at 1. The offset must belong to the same
// text that is passed in, so callers give the rewritten text together with the match position
// found in it.
int lineOf(const QString& source, qsizetype offset)
{
    return int(QStringView(source).left(offset).count(u'\n')) + 1;
}

// Sorts a key by what KeyEnd captured after its literal. A comma or closing bracket means that the
// key is complete; .arg or + means that the literal is just the stem, as "opt" is in "opt" +
// number. The fallback stays empty.
void addKey(
    CodeTextKeys& keys, const QString& section, const QString& key, const QString& end, const QString& where)
{
    (end == u"," || end == u")" ? keys.literal : keys.built).append({section, key, where, {}});
}

// The file's wrappers that pass both their parameters on, as section and key.
QStringList sectionAndKeyWrappers(const QString& plain)
{
    // The back references demand that the body passes the first parameter as the section and the
    // second as the key, each bare or inside a QString::from...() call. A function that swaps them
    // does not match.
    static const QRegularExpression wrapper(
        QStringLiteral(
            R"re(\bQString\s+(\w+)\s*\(\s*const\s+(?:QString\s*&|char\s*\*|char16_t\s*\*)\s*(\w+)\s*,\s*const\s+(?:QString\s*&|char\s*\*|char16_t\s*\*)\s*(\w+)\s*\)\s*\{\s*return\s+)re")
        + LookupFunction
        + QStringLiteral(
            R"re(\s*\(\s*(?:QString::from\w+\(\s*)?\2\s*\)?\s*,\s*(?:QString::from\w+\(\s*)?\3\b)re"));
    QStringList names;
    for (const auto& match : wrapper.globalMatch(plain))
        names.append(match.captured(1));
    return names;
}

} // namespace

QList<std::pair<QString, QString>> textLookupWrappers(const QString& source)
{
    // Captures the function name, its first parameter, the section argument, and the key argument
    // in group 4 when it is converted by QString::from...() or in group 5 when it is bare.
    static const QRegularExpression wrapper(
        QStringLiteral(
            R"re(\bQString\s+(\w+)\s*\(\s*const\s+(?:QString\s*&|char\s*\*|char16_t\s*\*)\s*(\w+)\s*(?:,[^)]*)?\)\s*\{\s*return\s+)re")
        + LookupFunction + QStringLiteral(R"re(\s*\(\s*)re") + SectionArgument
        + QStringLiteral(R"re(\s*,\s*(?:QString::from\w+\(\s*(\w+)\s*\)|(\w+))\s*[,)])re"));
    const QString plain = plainLiterals(source);
    const QHash<QString, QString> constants = stringConstants(plain);
    QList<std::pair<QString, QString>> wrappers;
    for (const auto& match : wrapper.globalMatch(plain)) {
        const QString parameter = match.captured(4).isEmpty() ? match.captured(5) : match.captured(4);
        const QString section = resolvedSection(match.captured(3), constants);
        // The key must be the function's own first parameter. A function that looks up some other
        // variable, or whose section cannot be resolved, is no wrapper that a call could be read
        // through.
        if (parameter == match.captured(2) && !section.isEmpty())
            wrappers.append({match.captured(1), section});
    }
    return wrappers;
}

CodeTextKeys scanTextLookups(
    const QString& fileName, const QString& source, const QList<std::pair<QString, QString>>& globalWrappers)
{
    const QString plain = plainLiterals(source);
    const QHash<QString, QString> constants = stringConstants(plain);
    CodeTextKeys keys;
    // Captures the section, the key literal and its end. The key has to be a literal, so the
    // look-up inside a wrapper's body, whose key is a parameter, is not counted here.
    static const QRegularExpression direct(QStringLiteral(R"re(\b)re") + LookupFunction
        + QStringLiteral(R"re(\s*\(\s*)re") + SectionArgument + QStringLiteral(R"re(\s*,\s*"([^"\\]*)")re")
        + KeyEnd);
    for (const auto& match : direct.globalMatch(plain)) {
        const QString section = resolvedSection(match.captured(1), constants);
        if (!section.isEmpty())
            addKey(keys, section, match.captured(2), match.captured(3),
                fileName + u':' + QString::number(lineOf(plain, match.capturedStart())));
    }
    // A sentence of the platform: its key, then the English it falls back on.
    static const QRegularExpression message(QStringLiteral(
        R"re((?<![\w.>:])platformMessage\s*\(\s*(?:"([^"\\]*)"\s*,\s*(?:QStringLiteral\(\s*)?((?:"(?:[^"\\]|\\.)*"\s*)*)|(?!const\b)([^,)]*)))re"));
    // The pattern allows an opening QStringLiteral( before the fallback because plainLiterals()
    // unwraps single literals and leaves several adjacent ones in their wrapper. Its (?!const\b)
    // keeps platformMessage(const ...), a declaration, out of the built keys.
    for (const auto& match : message.globalMatch(plain)) {
        const QString where = fileName + u':' + QString::number(lineOf(plain, match.capturedStart()));
        // Asks whether the group took part in the match, not whether it is empty, since an empty
        // literal key is still a literal.
        if (match.hasCaptured(1))
            keys.literal.append({QStringLiteral("FileMessages"), match.captured(1), where,
                joinedLiterals(match.captured(2))});
        else
            keys.built.append({QStringLiteral("FileMessages"), match.captured(3).trimmed(), where, {}});
    }
    for (const QString& name : sectionAndKeyWrappers(plain)) {
        // Built anew for each name because the name is part of the pattern. The definition itself
        // does not match, as a quote must follow the bracket.
        const QRegularExpression call(
            QStringLiteral(R"re((?<![\w.>:])%1\s*\(\s*"([^"\\]*)"\s*,\s*"([^"\\]*)")re")
                .arg(QRegularExpression::escape(name))
            + KeyEnd);
        for (const auto& match : call.globalMatch(plain))
            addKey(keys, match.captured(1), match.captured(2), match.captured(3),
                fileName + u':' + QString::number(lineOf(plain, match.capturedStart())));
    }
    // The file's own wrappers hide those of other files with the same name.
    QList<std::pair<QString, QString>> wrappers = textLookupWrappers(source);
    QSet<QString> own;
    for (const auto& wrapper : wrappers)
        own.insert(wrapper.first);
    // Names are compared with the file's own wrappers, not with each other: if two global wrappers
    // share a name, a call is listed under both sections.
    for (const auto& wrapper : globalWrappers) {
        if (!own.contains(wrapper.first))
            wrappers.append(wrapper);
    }
    for (const auto& [name, section] : std::as_const(wrappers)) {
        // A member function of the same name (label->text()) is no look-up.
        const QRegularExpression call(
            QStringLiteral(R"re((?<![\w.>:])%1\s*\(\s*"([^"\\]*)")re").arg(QRegularExpression::escape(name))
            + KeyEnd);
        for (const auto& match : call.globalMatch(plain))
            addKey(keys, section, match.captured(1), match.captured(2),
                fileName + u':' + QString::number(lineOf(plain, match.capturedStart())));
    }
    return keys;
}

CodeTextKeys scanSourceTree(const QString& folder)
{
    QHash<QString, QString> sources;
    QStringList headers;
    QDirIterator it(
        folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is left out and the scan goes on.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        sources.insert(path, text);
        if (path.endsWith(u".h"))
            headers.append(text);
    }
    // A wrapper whose declaration sits in a header is called from other files too.
    QList<std::pair<QString, QString>> global;
    for (const QString& text : std::as_const(sources)) {
        for (const auto& wrapper : textLookupWrappers(text)) {
            const QRegularExpression declared(QStringLiteral(
                R"re(\bQString\s+%1\s*\(\s*const\s+(?:QString\s*&|char\s*\*|char16_t\s*\*)\s*\w+)re")
                                                  .arg(QRegularExpression::escape(wrapper.first)));
            // The header has to declare a function of that name with a string as first parameter;
            // what follows that parameter is not compared.
            if (std::any_of(headers.cbegin(), headers.cend(),
                    [&](const QString& header) { return header.contains(declared); }))
                global.append(wrapper);
        }
    }
    CodeTextKeys all;
    // QHash has no fixed order, so the order of the files in the result may differ between runs.
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        // Positions are given relative to the folder: with folder src, src/ui/a.cpp becomes
        // ui/a.cpp. The extra 1 removes the slash, so the folder is expected without one at its
        // end.
        const CodeTextKeys found
            = scanTextLookups(QString(it.key()).remove(0, folder.size() + 1), it.value(), global);
        all.literal += found.literal;
        all.built += found.built;
    }
    return all;
}

} // namespace kalvo::test
