// Measures replaceText on the texts it meets most: short names with a few placeholders
// and long language texts, with replacements shorter, as long as and longer than the find
// text, and the case-insensitive search. A step inside the program that no outside tool
// does, so it has no anchor; each time is the best of at least five runs.
#include <cstdio>

#include <QString>

#include "bench_support.h"
#include "core/replace_text.h"

using namespace kalvo;

namespace {

template<typename Work> void measure(const char* label, int rounds, Work work)
{
    qsizetype total = 0;
    const auto outcomes = kalvo::bench::compareAlternately(
        kalvo::bench::comparisonRuns(), {{"Kalvo", [&] {
                                              total = 0;
                                              for (int i = 0; i < rounds; ++i)
                                                  total += work().size();
                                          }}});
    std::printf("%-34s %10.1f ns/call  (best of %d runs, no anchor; checksum %lld)\n", label,
        outcomes.front().best.milliseconds * 1e6 / rounds, outcomes.front().runs, (long long)total);
}

} // namespace

int main()
{
    const QString name = QStringLiteral("<Name> - <Number> (<Date>).<Ext>");
    const QString language = QString(QStringLiteral("The file %1 could not be renamed to %2. ")).repeated(40);
    constexpr int Rounds = 200000;

    measure("short/shorter replacement", Rounds,
        [&] { return replaceText(name, QStringLiteral("<Name>"), QStringLiteral("x")); });
    measure("short/same length", Rounds,
        [&] { return replaceText(name, QStringLiteral("<Name>"), QStringLiteral("ABCDEF")); });
    measure("short/longer replacement", Rounds,
        [&] { return replaceText(name, QStringLiteral("<Name>"), QStringLiteral("Holiday photos")); });
    measure("short/ignoring case", Rounds,
        [&] { return replaceText(name, QStringLiteral("<name>"), QStringLiteral("x"), 1, ReplaceAll, 1); });
    measure("long/80 matches, longer", Rounds / 20,
        [&] { return replaceText(language, QStringLiteral("%1"), QStringLiteral("/home/user/a.txt")); });
    measure("long/80 matches, deleting", Rounds / 20,
        [&] { return replaceText(language, QStringLiteral("%2"), QString()); });
    measure(
        "long/no match", Rounds / 20, [&] { return replaceText(language, QStringLiteral("%9"), QString()); });
    return 0;
}
