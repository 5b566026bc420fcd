#pragma once

#include <QTest>

namespace kalvo::test {

// One row of a data table: addRow("name", a, b, c) instead of a chain of "<<", which the
// layout tool splits over one line per value.
template<typename... Values> void addRow(const char* name, const Values&... values)
{
    QTestData& row = QTest::newRow(name);
    (row << ... << values);
}

} // namespace kalvo::test
