#include "core/replace_text.h"

#include <QList>

#include "core/case_mapping.h"

namespace kalvo {

QString replaceText(const QString& text, const QString& find, const QString& replacement, std::int32_t start,
    std::int32_t count, std::int32_t compare)
{
    const qsizetype from = start < 1 ? 0 : qsizetype(start) - 1;
    if (find.isEmpty() || count <= 0 || from >= text.size())
        return text;

    // Lower-casing maps each character to exactly one, so positions found in the search
    // copy are positions in the text itself.
    const QString haystack = compare == 0 ? text : toLowerSimple(text);
    const QString needle = compare == 0 ? find : toLowerSimple(find);

    // The matches are found first, so that the result is sized once and built by appending
    // rather than by joining pieces.
    QList<qsizetype> matches;
    for (qsizetype at = haystack.indexOf(needle, from); at >= 0 && matches.size() < count;
         at = haystack.indexOf(needle, at + needle.size()))
        matches.append(at);
    if (matches.isEmpty())
        return text;

    QString result;
    result.reserve(text.size() + matches.size() * (replacement.size() - find.size()));
    qsizetype copied = 0;
    for (const qsizetype at : matches) {
        result.append(QStringView(text).sliced(copied, at - copied));
        result.append(replacement);
        copied = at + find.size();
    }
    result.append(QStringView(text).sliced(copied));
    return result;
}

} // namespace kalvo
