#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kalvo {

class FileListStore;

// One message of a failed check: a key of [Messages] and the values of its placeholders.
struct StructureMessage final {
    QString key;
    QStringList values;
    bool operator==(const StructureMessage&) const = default;
};

// The outcome of checkStructureSyntax: the messages to show in order, and the character the
// user should look at.
struct StructureCheck final {
    bool passed = true;
    QList<StructureMessage> messages;
    // The 0-based position of the offending character, or -1.
    qsizetype errorAt = -1;
};

// Whether the "<tag>" and "</tag>" markers of the structure (compared without regard to
// case) pair up in order: as many openings as closings, each pair opened before it is
// closed and begun after the previous one was closed, so pairs neither nest nor overlap.
// A structure without either marker passes.
bool checkTagPairs(const QString& structure, const QString& tag);

// Checks the angle brackets of a structure: none nested, none unopened, none left open;
// the "UC" and "LC" markers in pairs; and, when the list has rows, that the structure
// expanded for its first row leaves no "<" or ">" behind (an unknown placeholder or an
// error marker of the expander).
StructureCheck checkStructureSyntax(FileListStore& store, const QString& structure);

// The message's text in the active language.
QString structureMessageText(const StructureMessage& message);

} // namespace kalvo
