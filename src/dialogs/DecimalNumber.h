#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QString>
#include <QStringView>

namespace kalvo {

// A whole number of any length, written in decimal. The numbers names carry may have more
// digits than a machine integer holds, and a number held at a limit would give two files
// one number.
class DecimalNumber final {
public:
    DecimalNumber() = default;
    // Implicit, so that a plain number stands for its value.
    DecimalNumber(std::int64_t value);

    // Digits, any number of them, with at most one "-" before them; nothing for any other
    // text, "" and "-" included.
    static std::optional<DecimalNumber> fromText(QStringView text);

    bool isZero() const { return m_magnitude == "0"; }
    // The sign, then the digits without leading zeros.
    QString toString() const;

    DecimalNumber operator-() const;
    friend DecimalNumber operator+(const DecimalNumber& left, const DecimalNumber& right);
    friend DecimalNumber operator-(const DecimalNumber& left, const DecimalNumber& right);
    friend bool operator==(const DecimalNumber& left, const DecimalNumber& right) = default;

private:
    // ASCII digits, the most significant first, without leading zeros; zero is "0" and
    // never negative.
    std::string m_magnitude = "0";
    bool m_negative = false;
};

} // namespace kalvo
