#pragma once
// The number rules shared by parameter texts, information variables and the
// text readers: fixed-decimal printing, and reading with the infinities
// spelled out.

namespace XP
{

// Prints value with `decimals` fixed decimals (limited to 0..20) into text,
// at most maxLength bytes including the terminator. The infinities print as
// "-Inf" and "Inf". Nothing is written when text is null or maxLength < 1.
void formatNumber(char* text, int maxLength, int decimals, double value);

// "-Inf" and "Inf" in any letter case give the infinities; anything else is
// read like atof (leading blanks, sign, digits, point, exponent; text without
// a number gives 0). A null text gives 0.
double parseNumber(const char* text);

} // namespace XP
