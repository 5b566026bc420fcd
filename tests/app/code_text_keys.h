#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kalvo::test {

// A language text that the program's code asks for by name.
struct CodeTextKey {
    QString section;
    QString key;
    // The source file and line that asks for it.
    QString where;
    // The English that the call gives itself for a language file without the key (the
    // platform's own sentences), as it stands in the source, literals joined.
    QString fallback;
};

// What the look-ups of the sources name: keys written out in full, and the stems of keys
// that the code completes at run time (a literal followed by ".arg" or "+").
struct CodeTextKeys {
    QList<CodeTextKey> literal;
    QList<CodeTextKey> built;
};

// Reads the look-ups out of one source file's text: calls of getLngText, getLngTextList and
// platformLanguageText whose section is a literal or a string constant of the file, calls of
// the file's one-key wrappers around them (a function returning such a look-up of its
// parameter in a known section), and calls of platformMessage, whose section is
// [FileMessages] and whose key must be a literal (any other key counts as built).
// `globalWrappers` adds wrappers of other files, by name.
CodeTextKeys scanTextLookups(const QString& fileName, const QString& source,
    const QList<std::pair<QString, QString>>& globalWrappers = {});

// The one-key wrappers that a source file defines: name and section.
QList<std::pair<QString, QString>> textLookupWrappers(const QString& source);

// Every look-up of the C++ sources under the folder; wrappers declared in a header count
// in every file.
CodeTextKeys scanSourceTree(const QString& folder);

} // namespace kalvo::test
