/*
 * Splits file names into digits and rest, orders them by number, proposes start and step, and
 * builds and writes the new names. Records come from renumberRecords; orderByNumber and
 * renumberDefaults read them for one side, renumberedNames makes one name for each record, and
 * writeRenumberedNames brings these back to the list. Two kinds of index are in play: positions
 * into the record vector, used by the order lists and the names, and mainRow, the row in the file
 * list. They differ as soon as a row is outside the scope, so they must not be mixed. Numbers are
 * handled as digit strings or DecimalNumber, not as machine integers, because names can hold digit
 * runs of any length.
 */
#include "dialogs/renumbering.h"

#include <algorithm>
#include <unordered_map>

#include "core/name_split.h"
#include "filelist/FileListStore.h"

namespace kalvo {

namespace {

// Accepts only 0 to 9. QChar::isDigit would also take digits of other scripts, which the
// comparisons by text below could not rank by value.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Zero in any spelling, such as "000", becomes an empty view. The view points into the caller's
// text, which must outlive it.
QStringView withoutLeadingZeros(QStringView digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    return digits.mid(first);
}

// The value written with at least `digits` digits, the sign before the zeros.
QString padded(const QString& number, int digits)
{
    const bool negative = number.startsWith(u'-');
    const QStringView magnitude = QStringView(number).sliced(negative ? 1 : 0);
    // The sign does not count towards the width: "-5" with 3 digits becomes "-005". A number that
    // is already longer is not cut.
    const qsizetype zeros = std::max<qsizetype>(0, qsizetype(digits) - magnitude.size());
    if (zeros == 0)
        return number;
    return (negative ? QStringLiteral("-") : QString()) + QString(zeros, u'0') + magnitude.toString();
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
    // Besides names made of digits only, an empty base name ends here, with all three parts empty.
    if (front == base.size()) {
        record.trailing = record.leading;
        return record;
    }
    // The character at `front` is no digit, so the scan from the end stops there at the latest and
    // the two runs cannot overlap. "12ab034" gives "12", "ab" and "034".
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
    // Without leading zeros more digits mean a larger value, and at equal length text order is
    // value order. "007" is below "12" because "7" is shorter, and "0" equals "000".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

bool numbersQualify(qsizetype withNumber, qsizetype files)
{
    // Half of the files, a half rounded to the even neighbour: n / 2 for even n, and for
    // odd n the even one of (n - 1) / 2 and (n + 1) / 2.
    qsizetype threshold = files / 2;
    // 5 files give 2 (2.5 goes down to the even 2), 7 files give 4 (3.5 goes up to 4). Up to 5
    // files the minimum of two decides.
    if (files % 2 == 1 && threshold % 2 == 1)
        ++threshold;
    return withNumber >= 2 && withNumber >= threshold;
}

std::vector<int> orderByNumber(const std::vector<RenumberRecord>& records, NumberSide side)
{
    // The digits without their leading zeros, taken once rather than at every comparison.
    struct Key {
        // Needed besides the digits, because a number of zeros only also has an empty view but
        // must sort after the files without a number.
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
    // The sort has to be stable so that equal values such as "7" and "07" stay in list order.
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
    // With no number on this side, start and step stay empty and replace stays false.
    if (!firstInTextOrder)
        return defaults;
    defaults.start = *firstInTextOrder;
    // "007" gives start "7" with computed digits. "000" would become empty, so it is kept as "0".
    if (defaults.start.startsWith(u'0')) {
        defaults.autoDigits = true;
        const QStringView value = withoutLeadingZeros(defaults.start);
        defaults.start = value.isEmpty() ? QStringLiteral("0") : value.toString();
    }
    DecimalNumber step = 1;
    if (secondHighest) {
        // Both texts are non-empty digit runs when the records come from splitNumbers, so the
        // results are dereferenced without a test. Records filled in another way must keep to
        // that.
        step = *DecimalNumber::fromText(*highest) - *DecimalNumber::fromText(*secondHighest);
        if (step.isZero())
            step = 1;
    }
    defaults.step = step.toString();
    defaults.replace = sameRest;
    // commonRest is set here, since the first numbered record sets it together with
    // firstInTextOrder.
    if (sameRest)
        defaults.replacement = *commonRest;
    return defaults;
}

DecimalNumber numberBoxValue(const QString& text)
{
    // Whatever fromText cannot read also counts as 1, so the caller gets no sign of invalid text.
    return DecimalNumber::fromText(text).value_or(DecimalNumber(1));
}

QString paddedNumber(const DecimalNumber& value, int digits)
{
    return padded(value.toString(), digits);
}

std::vector<QString> renumberedNames(const std::vector<RenumberRecord>& records,
    const std::vector<int>& ordered, const std::vector<int>& unassigned, const RenumberSettings& settings)
{
    std::vector<QString> names(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        names[i] = records[i].baseName + records[i].extension;
    // Computed on decimal digits of any length: a number held at a machine limit would give
    // two files one number.
    std::vector<QString> numbers;
    numbers.reserve(ordered.size());
    DecimalNumber next = settings.start;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        numbers.push_back(next.toString());
        if (i + 1 < ordered.size())
            next = next + settings.step;
    }
    int digits = settings.digits;
    // Start 8 and step 1 for three files give 8, 9, 10; the last has two characters, so the names
    // get 08, 09 and 10.
    if (digits <= 0 && !numbers.empty())
        digits = int(numbers.back().size());
    const bool front = settings.position == NumberSide::Front;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const RenumberRecord& record = records[std::size_t(ordered[i])];
        const QString number = padded(numbers[i], digits);
        const QString& rest = settings.replace ? settings.replacement : record.rest;
        // Only the rest or its replacement is carried over, which drops both old numbers:
        // "12ab034.txt" with number 5, two digits and the end side becomes "ab05.txt".
        names[std::size_t(ordered[i])] = (front ? number + rest : rest + number) + record.extension;
    }
    for (int position : unassigned) {
        const RenumberRecord& record = records[std::size_t(position)];
        // Only the number on the chosen side goes: "12ab034" becomes "ab034" for the front and
        // "12ab" for the end.
        const QString base = front ? record.rest + record.trailing : record.leading + record.rest;
        names[std::size_t(position)] = base + record.extension;
    }
    return names;
}

void writeRenumberedNames(FileListStore& store, ApplyScope scope, const std::vector<RenumberRecord>& records,
    const std::vector<QString>& names, const ApplyEnvironment& environment)
{
    // Keyed by file list row, because the loop below reports rows and not record positions. The
    // map holds pointers into `names`, which must stay unchanged while the loop runs.
    std::unordered_map<int, const QString*> byRow;
    for (std::size_t i = 0; i < records.size() && i < names.size(); ++i)
        byRow.emplace(records[i].mainRow, &names[i]);
    runScopeLoop(store, scope, environment, [&](int index, const QString&) -> std::optional<QString> {
        // A row in the scope that has no record gets no name from here.
        const auto found = byRow.find(index);
        if (found == byRow.end())
            return std::nullopt;
        return *found->second;
    });
}

} // namespace kalvo
