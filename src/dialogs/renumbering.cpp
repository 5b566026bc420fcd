#include "dialogs/renumbering.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "app/name_split.h"
#include "filelist/FileListStore.h"

namespace kalvo {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QStringView withoutLeadingZeros(QStringView digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    return digits.mid(first);
}

constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Smallest = std::numeric_limits<std::int64_t>::min();

// The digit string's value, held at the 64-bit limit.
std::int64_t digitValue(QStringView digits)
{
    std::int64_t value = 0;
    for (QChar c : digits) {
        const int digit = c.unicode() - u'0';
        if (value > (Largest - digit) / 10)
            return Largest;
        value = value * 10 + digit;
    }
    return value;
}

std::int64_t saturatedAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? Largest : Smallest;
}

std::int64_t saturatedMultiply(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    return (a < 0) == (b < 0) ? Largest : Smallest;
}

std::int64_t nthNumber(const RenumberSettings& settings, qsizetype index)
{
    return saturatedAdd(settings.start, saturatedMultiply(settings.step, std::int64_t(index)));
}

} // namespace

RenumberRecord splitNumbers(int mainRow, const QString& newName)
{
    RenumberRecord record;
    record.mainRow = mainRow;
    splitNameExt(newName, record.baseName, record.extension);
    const QString& base = record.baseName;
    qsizetype front = 0;
    while (front < base.size() && isDigit(base[front]))
        ++front;
    record.leading = base.left(front);
    if (front == base.size()) {
        record.trailing = record.leading;
        return record;
    }
    qsizetype back = base.size();
    while (back > front && isDigit(base[back - 1]))
        --back;
    record.trailing = base.mid(back);
    record.rest = base.mid(front, back - front);
    return record;
}

std::vector<RenumberRecord> renumberRecords(const FileListStore& store, ApplyScope scope)
{
    std::vector<RenumberRecord> records;
    for (int index = 0; index < store.rowCount(); ++index) {
        if (rowTakesPart(store, scope, index))
            records.push_back(splitNumbers(index, store.row(index).newName()));
    }
    return records;
}

int compareDigitStrings(QStringView left, QStringView right)
{
    const QStringView a = withoutLeadingZeros(left);
    const QStringView b = withoutLeadingZeros(right);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

bool numbersQualify(qsizetype withNumber, qsizetype files)
{
    // Half of the files, a half rounded to the even neighbour: n / 2 for even n, and for
    // odd n the even one of (n - 1) / 2 and (n + 1) / 2.
    qsizetype threshold = files / 2;
    if (files % 2 == 1 && threshold % 2 == 1)
        ++threshold;
    return withNumber >= 2 && withNumber >= threshold;
}

std::vector<int> orderByNumber(const std::vector<RenumberRecord>& records, NumberSide side)
{
    // The digits without their leading zeros, taken once rather than at every comparison.
    struct Key {
        bool hasNumber;
        QStringView digits;
    };
    std::vector<Key> keys(records.size());
    std::vector<int> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const QString& number = records[i].number(side);
        keys[i] = {!number.isEmpty(), withoutLeadingZeros(number)};
        order[i] = int(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Key& left = keys[std::size_t(a)];
        const Key& right = keys[std::size_t(b)];
        if (left.hasNumber != right.hasNumber)
            return !left.hasNumber;
        if (left.digits.size() != right.digits.size())
            return left.digits.size() < right.digits.size();
        return left.digits.compare(right.digits) < 0;
    });
    return order;
}

RenumberDefaults renumberDefaults(const std::vector<RenumberRecord>& records, NumberSide side)
{
    RenumberDefaults defaults;
    const QString* firstInTextOrder = nullptr;
    const QString* highest = nullptr;
    const QString* secondHighest = nullptr;
    const QString* commonRest = nullptr;
    bool sameRest = true;
    for (const RenumberRecord& record : records) {
        const QString& number = record.number(side);
        if (number.isEmpty())
            continue;
        if (!firstInTextOrder || number < *firstInTextOrder)
            firstInTextOrder = &number;
        // Equal numbers: the later file in the ordered list stands last.
        if (!highest || compareDigitStrings(number, *highest) >= 0) {
            secondHighest = highest;
            highest = &number;
        } else if (!secondHighest || compareDigitStrings(number, *secondHighest) >= 0) {
            secondHighest = &number;
        }
        if (!commonRest)
            commonRest = &record.rest;
        else if (*commonRest != record.rest)
            sameRest = false;
    }
    if (!firstInTextOrder)
        return defaults;
    defaults.start = *firstInTextOrder;
    if (defaults.start.startsWith(u'0')) {
        defaults.autoDigits = true;
        const QStringView value = withoutLeadingZeros(defaults.start);
        defaults.start = value.isEmpty() ? QStringLiteral("0") : value.toString();
    }
    if (secondHighest)
        defaults.step = saturatedAdd(digitValue(*highest), -digitValue(*secondHighest));
    defaults.replace = sameRest;
    if (sameRest)
        defaults.replacement = *commonRest;
    return defaults;
}

std::int64_t numberBoxValue(const QString& text)
{
    if (text.isEmpty() || text == u"-")
        return 1;
    const bool negative = text.startsWith(u'-');
    const QStringView digits = QStringView(text).mid(negative ? 1 : 0);
    if (!std::all_of(digits.begin(), digits.end(), isDigit))
        return 1;
    const std::int64_t value = digitValue(digits);
    return negative ? -value : value;
}

QString paddedNumber(std::int64_t value, int digits)
{
    const bool negative = value < 0;
    // The magnitude of the smallest value has no positive 64-bit counterpart.
    const QString magnitude = negative ? QString::number(value).mid(1) : QString::number(value);
    const QString padded = magnitude.rightJustified(std::max(digits, 0), u'0');
    return negative ? u'-' + padded : padded;
}

std::vector<QString> renumberedNames(const std::vector<RenumberRecord>& records,
    const std::vector<int>& ordered, const std::vector<int>& unassigned, const RenumberSettings& settings)
{
    std::vector<QString> names(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        names[i] = records[i].baseName + records[i].extension;
    int digits = settings.digits;
    if (digits <= 0 && !ordered.empty())
        digits = int(QString::number(nthNumber(settings, qsizetype(ordered.size()) - 1)).size());
    const bool front = settings.position == NumberSide::Front;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const RenumberRecord& record = records[std::size_t(ordered[i])];
        const QString number = paddedNumber(nthNumber(settings, qsizetype(i)), digits);
        const QString& rest = settings.replace ? settings.replacement : record.rest;
        names[std::size_t(ordered[i])] = (front ? number + rest : rest + number) + record.extension;
    }
    for (int position : unassigned) {
        const RenumberRecord& record = records[std::size_t(position)];
        const QString base = front ? record.rest + record.trailing : record.leading + record.rest;
        names[std::size_t(position)] = base + record.extension;
    }
    return names;
}

void writeRenumberedNames(FileListStore& store, ApplyScope scope, const std::vector<RenumberRecord>& records,
    const std::vector<QString>& names, const ApplyEnvironment& environment)
{
    std::unordered_map<int, const QString*> byRow;
    for (std::size_t i = 0; i < records.size() && i < names.size(); ++i)
        byRow.emplace(records[i].mainRow, &names[i]);
    runScopeLoop(store, scope, environment, [&](int index, const QString&) -> std::optional<QString> {
        const auto found = byRow.find(index);
        if (found == byRow.end())
            return std::nullopt;
        return *found->second;
    });
}

} // namespace kalvo
