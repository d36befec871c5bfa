/*
 * Draws a text progress bar by rewriting a single terminal line. update() turns a count of
 * finished units into a whole percentage and prints what render() builds from it, while finish()
 * pushes the bar to its full total before ending the line.
 */
#include "tools/zindra/ProgressBar.h"

#include <unistd.h>

#include <cstdio>

namespace ZindraTool
{

namespace
{
constexpr int kBarWidth = 40;
}

// A total of zero or less becomes 1, so update() has no zero to divide by.
ProgressBar::ProgressBar(const std::string& label, int64_t total, bool enabled)
    : mLabel(label), mTotal(total > 0 ? total : 1), mEnabled(enabled)
{
}

bool ProgressBar::stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

std::string ProgressBar::render(const std::string& label, int percent, int width)
{
    // The clamp keeps `filled` between 0 and `width`, so neither append gets a negative count: 50
    // % of 40 gives 20 '#' and 20 '.'.
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    const int filled = percent * width / 100;
    std::string line = label + " [";
    line.append(static_cast<size_t>(filled), '#');
    line.append(static_cast<size_t>(width - filled), '.');
    char tail[8];
    std::snprintf(tail, sizeof(tail), "] %3d%%", percent);
    return line + tail;
}

void ProgressBar::update(int64_t done)
{
    if (!mEnabled) return;
    const int percent = static_cast<int>(done * 100 / mTotal);
    // mShown starts at -1, so the first call draws even at 0 %.
    if (percent == mShown) return;
    mShown = percent;
    // The carriage return goes back to the line's start; the percentage is padded to three places,
    // so each line covers the last one fully.
    std::fprintf(stderr, "\r%s", render(mLabel, percent, kBarWidth).c_str());
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (!mEnabled) return;
    update(mTotal);
    std::fputc('\n', stderr);
}

} // namespace ZindraTool
