/*
 * Numbers the rows of a scope in the order the loop visits them. applyNumbering counts the rows
 * that take part, has numberTexts prepare that many texts, shuffles them on request and then deals
 * them out one per row, while placeNumber sets the number into the name part. The texts are made
 * before the loop starts, so a run that leaves the 32-bit range is refused before a name changes.
 */
#include "engine/apply_numbering.h"

#include <cmath>
#include <limits>
#include <random>

#include <QTime>

#include "core/IntCharMarker.h"
#include "core/name_split.h"
#include "core/number_systems.h"
#include "core/text_helpers.h"
#include "filelist/FileListStore.h"

namespace kalvo {

namespace {

bool inInt32(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min()
        && value <= std::numeric_limits<std::int32_t>::max();
}

QString placeNumber(const QString& name, const QString& number, const NumberingRequest& request)
{
    const QString& part = request.replaceName ? request.replacementName : name;
    if (part.isEmpty())
        return number;
    const qsizetype m = part.size();
    // The position counts characters: a pair outside the basic plane is never parted.
    const qsizetype k
        = unitsBefore(part, request.fromEnd ? characterCount(part) - request.position : request.position);
    // With position 2, separator "-" and number "07", "photo" becomes "ph-07-oto"; counted from
    // the end, 5 - 2 = 3 gives "pho-07-to".
    const QStringView left = QStringView(part).first(k);
    const QStringView right = QStringView(part).sliced(k);
    // A name without "<" holds no marker of its own, so the separator goes only between the
    // number and a part of the name beside it.
    if (!part.contains(u'<')) {
        QString placed;
        placed.reserve(m + number.size() + 2 * request.separator.size());
        placed.append(left);
        if (!left.isEmpty())
            placed.append(request.separator);
        placed.append(number);
        if (!right.isEmpty())
            placed.append(request.separator);
        placed.append(right);
        return placed;
    }
    // Here the name may carry markers already, so the number is framed with markers too and all
    // are resolved together with the separator.
    const QString& marker = detail::intCharMarker();
    return detail::resolveIntCharMarkers(
        left.toString() + marker + number + marker + right.toString(), request.separator);
}

} // namespace

std::optional<QStringList> numberTexts(
    std::int32_t start, std::int32_t step, int count, int system, int width)
{
    if (count <= 0)
        return QStringList();
    // The run is linear, so its ends bound every number in it.
    const std::int64_t last = std::int64_t(start) + std::int64_t(count - 1) * std::int64_t(step);
    // The start is a 32-bit value already, so testing the last number is enough: 2147483647 with
    // step 1 and count 2 ends at 2147483648 and is refused.
    if (!inInt32(last))
        return std::nullopt;
    // Without a set width the last number decides it: 8 to 12 in decimal gives width 2, so 8
    // becomes "08". Texts longer than the width stay whole.
    if (width <= 0)
        width = int(numberToText(std::int32_t(last), system).size());
    const QChar pad
        = (system == NumberSystem::UpperLetters || system == NumberSystem::LowerLetters) ? u' ' : u'0';
    QStringList numbers;
    numbers.reserve(count);
    for (int k = 0; k < count; ++k) {
        const QString text = numberToText(std::int32_t(std::int64_t(start) + std::int64_t(k) * step), system);
        numbers.append(text.size() < width ? QString(width - text.size(), pad) + text : text);
    }
    return numbers;
}

void shuffleNumbers(QStringList& numbers, unsigned seed)
{
    const qsizetype n = numbers.size();
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    // Rounding halves to the even neighbour draws the first and last place half as often;
    // every number still stays in the list exactly once.
    const auto draw = [&] { return qsizetype(std::nearbyint(uniform(generator) * double(n - 1) + 1.0)) - 1; };
    // For 5 numbers the draw rounds to a value from 1 to 5 and subtracts 1, giving places 0 to 4.
    // An empty list has no rounds, so nothing is drawn for it.
    for (qsizetype round = 0; round < 3 * n; ++round) {
        const qsizetype i = draw();
        const qsizetype j = draw();
        numbers.swapItemsAt(i, j);
    }
}

int rowsInScope(const FileListStore& store, ApplyScope scope)
{
    int count = 0;
    for (int i = 0; i < store.rowCount(); ++i) {
        if (rowTakesPart(store, scope, i))
            ++count;
    }
    return count;
}

bool applyNumbering(FileListStore& store, ApplyScope scope, const NumberingRequest& request,
    const ApplyEnvironment& environment)
{
    const int count = rowsInScope(store, scope);
    std::optional<QStringList> numbers
        = numberTexts(request.start, request.step, count, request.system, request.width);
    if (!numbers)
        return false;
    // The seed is the whole second of the day, so two runs over equal lists within one second
    // shuffle alike.
    if (request.shuffle)
        shuffleNumbers(*numbers, unsigned(QTime::currentTime().msecsSinceStartOfDay() / 1000));
    qsizetype next = 0;
    runScopeLoop(store, scope, environment, [&](int, const QString& newName) -> std::optional<QString> {
        // Keeps at() within bounds should the loop visit more rows than were counted; such rows
        // stay as they are.
        if (next >= numbers->size())
            return std::nullopt;
        QString name;
        QString extension;
        splitNameExt(newName, name, extension);
        return placeNumber(name, numbers->at(next++), request) + extension;
    });
    return true;
}

} // namespace kalvo
