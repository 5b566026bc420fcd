#pragma once

#include <QString>

namespace kalvo::detail {

// The sort text of a cell: every run of digits becomes its value padded with zeros to 15
// digits, so that "file2" sorts before "file10" in a plain text comparison. A value of
// more than 15 digits becomes fifteen nines, its digit count in two digits and its digits,
// which keeps it behind every shorter number and orders long numbers by length first.
QString naturalSortKey(const QString& text);

} // namespace kalvo::detail
