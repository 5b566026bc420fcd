#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "platform/Result.h"

namespace kalvo::detail {

// The mark a file carries while a rewrite has it part-written: an extended attribute that
// names the rewrite's journal. A journal lies in the folder of the name the file was saved
// through; a hard link in another folder finds no journal beside it, but it shares the
// file's attributes, so a writer that comes through any name finds the journal and finishes
// the file before it writes it again.

// Where the journal a mark names lies: the folder's path at the time of the write, and the
// journal's name in it.
struct MarkedJournal final {
    QByteArray folder;
    QByteArray name;
    // Set by the version before this one, under the name it gave its mark.
    bool former = false;

    QByteArray path() const;
};

// How setting a mark ended: set; the file system keeps no such attributes; it has no room
// left for one; or this one, which names the journal's folder by its path, is too long for it.
enum class MarkSet { Set, Unsupported, NoRoom, TooLong };

// Marks the file open as `fileFd` as part-written by the journal `name` in `folder`; an
// error only for a failure that would fail the write itself.
Result<MarkSet> setRewriteMark(int fileFd, const MarkedJournal& journal, const QString& path);

// The journal the file's mark names; nothing for a file without a mark, or on a file system
// that keeps none; an error when the mark cannot be read, which tells neither, and one of
// ErrorCode::MarkedPartWritten for a mark none of ours could have set.
Result<std::optional<MarkedJournal>> readRewriteMark(int fileFd, const QString& path);

// Which marks a settled journal takes with it from a file: those that name it, or also
// those that name a journal that is gone, from the file it proved its own.
enum class OrphanMarks { Keep, Clear };

// Takes the mark away when it names the journal `name` in the folder open as `folderFd` (or
// a journal that is gone, with OrphanMarks::Clear); false when such a mark is still there.
bool clearRewriteMark(
    int fileFd, int folderFd, const QByteArray& name, OrphanMarks orphans = OrphanMarks::Keep);

// Which marks a removal takes away: the one this version sets, or also one of the version
// before.
enum class MarksRemoved { Current, AnyVersion };

// Takes away the mark the rewrite under way set on its file, or any mark of a file whose
// user chose to save over it.
bool removeRewriteMark(int fileFd, MarksRemoved which = MarksRemoved::Current);

} // namespace kalvo::detail
