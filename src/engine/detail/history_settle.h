#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kalvo::detail {

// An undo writes, before each of its renames, a line of its own: the line of the entry it
// undoes (its four fields as the file holds them), the word "undo" and the name the file is
// about to take (its old name, or a temporary name on the way there). Older readers see a
// copy of the entry, which does no harm.

// The first four fields of a line as it stands (the whole line when it has fewer).
QString entryPart(const QString& line);
// The same, viewed in the line.
QStringView entryPartView(const QString& line);
bool isUndoLine(const QString& line);

// An entry whose undo has lines in the history.
struct BegunUndo final {
    // The entry's line (its four fields as the file holds them) and its fields.
    QString entryLine;
    QString folder;
    QString oldName;
    QString newName;
    // The names the undo lines say the file was about to take, in the file's order.
    QStringList targets;
    // The last undo line's rename: the name it went from (a temporary name of an earlier line
    // when it went to the old name, else the new name) and the name it went to.
    QString from;
    QString to;
    // Whether another begun undo went to the name this one went from.
    bool fromRetaken = false;
};

// Where the file of a begun undo is now.
struct UndoPlace final {
    enum class Kind : char { Unknown, NewName, OldName, Temporary };
    Kind kind = Kind::Unknown;
    // The temporary name.
    QString name;
};

using LocateUndo = std::function<UndoPlace(const BegunUndo& undo)>;

struct SettledHistory final {
    QStringList lines;
    // Entries whose file is back under its old name, and left the history.
    int undone = 0;
    // Whether anything was settled.
    bool changed = false;
    // Of each entry whose file waits under a temporary name: its line as it stood, and the
    // line of the rename to that name that took its place.
    QHash<QString, QString> temporaryLines = {};
};

// Settles the undo lines of the history's lines: an entry whose file is back under its old
// name leaves the history, one whose file still bears its new name stays as it was, and one
// whose file waits under a temporary name becomes the line of a rename from the old name to
// that temporary name, so that an undo brings it back. Every undo line goes. Nothing is
// renamed: only the lines change.
SettledHistory settleUndoLines(const QStringList& lines, const LocateUndo& locate);

// Whether the history's bytes may hold an undo's lines: most hold none, and are not settled.
bool mayHoldUndoLines(const QByteArray& bytes);

// The line of a rename from an entry's old name to the temporary name its file waits under.
QString temporaryNameLine(const QString& entryLine, const QString& temporary);

// Where the file of a begun undo is, told from the disk by its last undo line alone: a rename
// that refuses to replace a file is either done or not, so of the names it went from and to
// only one bears a file, unless another undo has since put a file on the name it went from.
UndoPlace locateOnDisk(const BegunUndo& undo);

} // namespace kalvo::detail
