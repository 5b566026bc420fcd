#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Result.h"

namespace kalvo {

// The one way the engine renames a user's file; tests wrap it to fail on purpose. It must
// never replace an existing file (renameNoReplace does not).
using RenameFunction = std::function<Result<void>(const QString& from, const QString& to)>;
RenameFunction defaultRenameFunction();

// A language text of section "Messages" by its key. Until a lookup is given, the key
// itself stands for the text, so tests can see which message was meant.
using MessageTextLookup = std::function<QString(const QString& key)>;
QString messageText(const MessageTextLookup& lookup, const QString& key);

// One file that was not renamed (or whose rename was not undone): the class of error, the
// paths of the rename in progress and the reason the failed call gave.
struct RenameFailure final {
    ErrorCode code = ErrorCode::Other;
    QString source;
    QString target;
    QString systemText;
    // The key of words of their own for this failure (a refused new name, a folder in the way,
    // a history that cannot be opened); "" leaves the words to the class of error.
    QString reasonKey = {};

    // The reason's key when there is one; else "MsgText05" when the target exists,
    // "MsgText11" for a path or access error, "MsgText06" otherwise.
    QString messageKey() const;
};

// The message of a failure: the key's text, for an error of no known class followed by
// `separator` and the reason (without its own SystemTextPrefix where `separator` ends in it),
// then "%1" and "%2" replaced by the source and target paths in double quotes. The paths are
// put in one pass, so a "%2" inside the source path stays as it is.
QString failureMessage(const RenameFailure& failure, const QString& keyText, const QString& separator);
// The not-renamed window's separator "   System text: ".
QString notRenamedMessage(const RenameFailure& failure, const MessageTextLookup& lookup = {});

// What a rename run did: the failures in the order they happened (the not-renamed window's
// entries) and the keys of the rows renamed, in the order they were renamed, each the row's
// final key.
struct RenameReport final {
    QList<RenameFailure> failures;
    QStringList renamedKeys;

    bool hasFailures() const { return !failures.isEmpty(); }
};

} // namespace kalvo
