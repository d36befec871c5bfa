/*
 * Prints and reads doubles with the C library, handling the infinities separately so that both
 * directions share one spelling.
 */
#include "xp/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

namespace XP
{

void formatNumber(char* text, int maxLength, int decimals, double value)
{
    if (text == nullptr || maxLength < 1) return;
    if (std::isinf(value))
    {
        const char* word = value < 0 ? "-Inf" : "Inf";
        std::snprintf(text, static_cast<size_t>(maxLength), "%s", word);
        return;
    }
    // printf treats a negative precision as absent and would print six decimals; clamped to 0, a
    // request for -1 decimals prints 3.7 as 4.
    int d = decimals;
    if (d < 0) d = 0;
    if (d > 20) d = 20;
    std::snprintf(text, static_cast<size_t>(maxLength), "%.*f", d, value);
}

double parseNumber(const char* text)
{
    if (text == nullptr) return 0.0;
    if (strcasecmp(text, "-Inf") == 0) return -std::numeric_limits<double>::infinity();
    if (strcasecmp(text, "Inf") == 0) return std::numeric_limits<double>::infinity();
    return std::atof(text);
}

} // namespace XP
