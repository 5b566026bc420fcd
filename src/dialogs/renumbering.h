#pragma once

#include <vector>

#include <QString>
#include <QStringView>

#include "dialogs/DecimalNumber.h"
#include "engine/apply_scope.h"

namespace kalvo {

class FileListStore;

// Where the numbers of the names stand, and where the new numbers go.
enum class NumberSide { Front, End };

// One file of the apply scope as renumbering sees its new name: the base name split into
// the digits at its front, the digits at its end and the rest between them. A base name of
// digits only has the same text as both numbers and an empty rest.
struct RenumberRecord final {
    // The row in the file list (0-based).
    int mainRow = 0;
    QString baseName;
    // With its dot; "" for a name without one.
    QString extension;
    QString leading;
    QString trailing;
    QString rest;

    const QString& number(NumberSide side) const { return side == NumberSide::Front ? leading : trailing; }
};

RenumberRecord splitNumbers(int mainRow, const QString& newName);
// The rows of the apply scope in list order.
std::vector<RenumberRecord> renumberRecords(const FileListStore& store, ApplyScope scope);

// Compares two digit strings by their value, whatever their length: leading zeros dropped,
// then the shorter is the smaller, then by text. Negative, zero or positive.
int compareDigitStrings(QStringView left, QStringView right);
// Whether numbers on a side qualify: at least two of the files, and at least half of them
// rounded to the nearest whole number, a half to the even one.
bool numbersQualify(qsizetype withNumber, qsizetype files);
// The positions of the records in the order of their numbers on the side, ascending; those
// without a number come first; equal numbers keep their list order.
std::vector<int> orderByNumber(const std::vector<RenumberRecord>& records, NumberSide side);

// What a choice of side sets in the dialog.
struct RenumberDefaults final {
    // The first number in text order ("10" before "9"), as the start box shows it.
    QString start;
    // The start began with "0": the digits are then computed; the start lost its zeros.
    bool autoDigits = false;
    // The highest number minus the second highest, at least 1: a step of 0 would give the
    // files one number.
    QString step;
    // Every file with a number on the side has this same rest.
    bool replace = false;
    QString replacement;
};
RenumberDefaults renumberDefaults(const std::vector<RenumberRecord>& records, NumberSide side);

// The number a start or step box stands for, of any length: empty or "-" count as 1.
DecimalNumber numberBoxValue(const QString& text);
// The value written with at least `digits` digits, the sign before the zeros.
QString paddedNumber(const DecimalNumber& value, int digits);

struct RenumberSettings final {
    DecimalNumber start = 1;
    DecimalNumber step = 1;
    // 0 computes the digits from the last number.
    int digits = 1;
    NumberSide position = NumberSide::End;
    bool replace = false;
    QString replacement;
};

// The new name of every record: the ordered ones (positions into `records`) get the new
// numbers in their order on the chosen side, in place of both old numbers; the unassigned
// ones lose their old number on that side. Records in neither list keep their names.
std::vector<QString> renumberedNames(const std::vector<RenumberRecord>& records,
    const std::vector<int>& ordered, const std::vector<int>& unassigned, const RenumberSettings& settings);

// Writes the new names into the rows of the records and refreshes the preview once.
void writeRenumberedNames(FileListStore& store, ApplyScope scope, const std::vector<RenumberRecord>& records,
    const std::vector<QString>& names, const ApplyEnvironment& environment = {});

} // namespace kalvo
