// Measures replaceText on the texts it meets most: short names with a few placeholders
// and long language texts, with replacements shorter, as long as and longer than the find
// text, and the case-insensitive search.
#include <chrono>
#include <cstdio>

#include <QString>

#include "app/replace_text.h"

using namespace kalvo;

namespace {

template<typename Work> void measure(const char* label, int rounds, Work work)
{
    const auto begin = std::chrono::steady_clock::now();
    qsizetype total = 0;
    for (int i = 0; i < rounds; ++i)
        total += work().size();
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - begin;
    std::printf("%-34s %10.1f ns/call  (checksum %lld)\n", label, elapsed.count() / rounds, (long long)total);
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
