/*
 * Turns plain control values such as option indices, typed text and flags into character sets,
 * placeholder strings and numbers, without touching a control itself. The functions do not depend
 * on one another and can be called in any order. The only state kept is a few constant strings
 * built on first use, while language texts are fetched again at each call. Input outside the
 * expected range mostly gives an empty result instead of an error, so callers have to treat an
 * empty string as "nothing usable".
 */
#include "dialogs/action_values.h"

#include <limits>

#include "app/language.h"
#include "core/number_systems.h"
#include "core/text_helpers.h"
#include "platform/text_codec.h"

namespace kalvo {

namespace {

const QString& fixedLetters()
{
    static const QString Letters = QStringLiteral(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF");
    return Letters;
}

const QString& digits()
{
    static const QString Digits = QStringLiteral("0123456789");
    return Digits;
}

QString otherCharacters()
{
    QByteArray codes;
    // Starting at 33 leaves out the control codes and the blank. The bytes are decoded in rising
    // order, which gives the result its code order.
    for (int code = 33; code <= 255; ++code)
        codes.append(char(code));
    QString others;
    for (const QChar c : decodeWindows1252(codes)) {
        if (!fixedLetters().contains(c) && !digits().contains(c))
            others.append(c);
    }
    return others;
}

} // namespace

QString replaceClassSet(ReplaceClass cls)
{
    switch (cls) {
    case ReplaceClass::Letters:
        return fixedLetters();
    case ReplaceClass::Digits:
        return digits();
    case ReplaceClass::Other: {
        // Decoded and filtered once, at the first request for this class, then reused.
        static const QString Others = otherCharacters();
        return Others;
    }
    }
    return {};
}

QString withoutExceptions(const QString& set, const QString& exceptions)
{
    QString result = set;
    result.removeIf([&](QChar c) { return exceptions.contains(c); });
    return result;
}

QList<FieldEntry> readFieldList(const QString& keyStem)
{
    QList<FieldEntry> entries;
    // A gap does not end the loop: with keys 1 and 3 filled, 3 is still read.
    for (int i = 1; i <= 99; ++i) {
        const QString value = getLngText(QStringLiteral("ComboBoxes"), keyStem + QString::number(i));
        if (trimBlanks(value).isEmpty())
            continue;
        // Only the first bar splits, so "a|b|c" gives placeholder "a" and description "b|c".
        const qsizetype bar = value.indexOf(u'|');
        if (bar < 0)
            continue;
        entries.append({value.first(bar), value.sliced(bar + 1)});
    }
    return entries;
}

QString datePlaceholder(int source, const QString& format)
{
    static const char* const Sources[] = {"C", "M", "A", "E"};
    // An unknown source falls back to the created date. Source 1 with format "yyyy" gives
    // <DT(M,"yyyy")>.
    if (source < 0 || source > 3)
        source = 0;
    return QStringLiteral("<DT(%1,\"%2\")>").arg(QLatin1String(Sources[source]), format);
}

QString separatorListItems(const QString& blankText)
{
    // The bar separates the entries, so the blanks around a sign belong to its entry: " - " and
    // "-" are two choices.
    return QStringLiteral("<") + blankText + QStringLiteral(">| - |-| _ |_| # |#| + |+| . |.");
}

QString separatorText(bool on, int index, const QString& entryText)
{
    if (!on)
        return {};
    // Entry 0 shows a descriptive text in angle brackets, which must not end up in a name.
    return index == 0 ? QStringLiteral(" ") : entryText;
}

std::optional<std::int32_t> startOrStepValue(const QString& text)
{
    if (text.isEmpty() || text == u"-")
        return 1;
    bool ok = false;
    // toInt itself would accept a leading "+" and surrounding blanks, hence the extra test. "-5"
    // gives -5, while "3000000000" overflows and gives nothing.
    const int value = text.toInt(&ok, 10);
    // Only digits with at most one leading "-": no blanks, signs elsewhere or "+".
    const bool plain = !text.contains(u'+') && !text.contains(u' ');
    if (!ok || !plain)
        return std::nullopt;
    return value;
}

QString startValueText(const QString& text, int system, const QString& charSet)
{
    if (system != NumberSystem::UpperLetters && system != NumberSystem::LowerLetters)
        return textToNumber(text, system);
    const bool negative = text.startsWith(u'-');
    const QStringView digits = QStringView(text).sliced(negative ? 1 : 0);
    if (digits.isEmpty())
        return {};
    // Without the "-" the first letter stands at place 0, which the range test and the sum below
    // rely on.
    const QString letters = charSet.startsWith(u'-') ? charSet.sliced(1) : charSet;
    std::int64_t value = 0;
    for (const QChar c : digits) {
        const qsizetype place = letters.indexOf(c);
        // The limit is tested before multiplying, so value * 26 + 26 still fits into 64 bits.
        if (place < 0 || place >= 26 || value > (std::numeric_limits<std::int64_t>::max() - 26) / 26)
            return {};
        // There is no zero digit: "Z" is 26, "AA" is 1 * 26 + 1 = 27 and "AB" is 28.
        value = value * 26 + (place + 1);
    }
    return (negative ? QStringLiteral("-") : QString()) + QString::number(value);
}

QString trimStructure(TrimWay way, int first, int last, int from, int to)
{
    switch (way) {
    case TrimWay::KeepFirst:
        return QStringLiteral("<Name_L(%1)><.Ext>").arg(first);
    case TrimWay::KeepLast:
        return QStringLiteral("<Name_R(%1)><.Ext>").arg(last);
    case TrimWay::KeepRange:
        return QStringLiteral("<Name_M(%1,%2)><.Ext>").arg(from).arg(to);
    case TrimWay::ShortName:
        return QStringLiteral("<DosName>");
    }
    return {};
}

} // namespace kalvo
