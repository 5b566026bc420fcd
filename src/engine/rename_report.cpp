/*
 * Turns a failed rename into the words a user reads. The failure picks a message key, the lookup
 * gives that key's text, and the text then takes in the system's reason and the two quoted paths.
 * No state is kept between calls.
 */
#include "engine/rename_report.h"

#include "platform/file_system.h"

namespace kalvo {

RenameFunction defaultRenameFunction()
{
    return [](const QString& from, const QString& to) { return renameNoReplace(from, to); };
}

QString messageText(const MessageTextLookup& lookup, const QString& key)
{
    // Calling an empty std::function throws, so it is tested first.
    return lookup ? lookup(key) : key;
}

QString RenameFailure::messageKey() const
{
    if (!reasonKey.isEmpty())
        return reasonKey;
    switch (code) {
    case ErrorCode::TargetExists:
        return QStringLiteral("MsgText05");
    case ErrorCode::PathAccess:
        return QStringLiteral("MsgText11");
    case ErrorCode::Other:
    case ErrorCode::Unfinishable:
        break;
    }
    return QStringLiteral("MsgText06");
}

QString failureMessage(const RenameFailure& failure, const QString& keyText, const QString& separator)
{
    QString text = keyText;
    // Unfinishable shares its key with Other but gets no system text, as only Other passes this
    // test.
    if (failure.code == ErrorCode::Other) {
        // The separator says "System text: " itself; a reason in the system's words that says
        // so too would read it twice.
        QStringView reason = failure.systemText;
        if (separator.endsWith(SystemTextPrefix) && reason.startsWith(SystemTextPrefix))
            reason = reason.sliced(SystemTextPrefix.size());
        text += separator;
        text += reason;
    }
    const QString source = u'"' + failure.source + u'"';
    const QString target = u'"' + failure.target + u'"';
    QString result;
    // Enough while each mark occurs at most once; a text that repeats one makes the string grow.
    result.reserve(text.size() + source.size() + target.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // With source /a/x and target /a/y, "%1 to %2" gives "/a/x" to "/a/y", quotes included. A
        // "%3" or a final "%" is copied as it is.
        if (text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u'1' || text[i + 1] == u'2')) {
            result += text[i + 1] == u'1' ? source : target;
            ++i;
            continue;
        }
        result += text[i];
    }
    return result;
}

QString notRenamedMessage(const RenameFailure& failure, const MessageTextLookup& lookup)
{
    return failureMessage(
        failure, messageText(lookup, failure.messageKey()), QStringLiteral("   System text: "));
}

} // namespace kalvo
