#pragma once

#include <cstdint>

#include <QString>

namespace kalvo {

// The number systems, numbered as the entries of the numbering dialog's system list.
enum NumberSystem : int {
    Decimal = 0,
    Hexadecimal = 1,
    UpperLetters = 2,
    LowerLetters = 3,
};

// `number` written in `system`: decimal with a leading "-" when negative; upper-case
// hexadecimal without leading zeros, a negative number as its 32-bit two's complement;
// bijective base 26 in letters (A = 1, Z = 26, AA = 27), "-" before a negative number.
// 0 gives "0" in every system, any other system gives "". Every 32-bit number, the
// smallest included, has its exact text.
QString numberToText(std::int32_t number, int system);

// The inverse, as decimal text: "" and "-" give ""; a leading "-" is set aside and put in
// front of the result (even of an empty one). System 0 gives the rest unchanged when it is
// a decimal number text: ASCII digits with at most one "." and at least one digit, nothing
// else (so "007" stays "007" and "1.5" stays "1.5"). System 1 reads hexadecimal digits in
// either case; up to eight digits are a 32-bit value whose highest bit makes it negative
// (FFFFFFFF is -1), longer texts a non-negative value; a text with another character is
// "". Systems 2 and 3 sum (character code - 64) times 26 to the power of the place from
// the right, without testing the characters. Values are computed in 64 bits, so texts
// beyond the 32-bit range read exactly; a value beyond the 64-bit signed range gives "".
QString textToNumber(const QString& text, int system);

} // namespace kalvo
