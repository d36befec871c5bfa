/*
 * Turns a count of finished units into a percentage and redraws one terminal line over itself. The
 * constructor starts the clock, update() draws and keeps the percentage in mShown, and finish()
 * takes an mShown still at -1 to mean that nothing was drawn.
 */
#include "tools/zindra/ProgressBar.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace ZindraTool
{

namespace
{
constexpr int kBarWidth = 40;

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
} // namespace

ProgressBar::ProgressBar(const std::string& label, int64_t total, bool enabled)
    : mLabel(label), mTotal(total > 0 ? total : 1), mEnabled(enabled), mStarted(now())
{
}

bool ProgressBar::stderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

std::string ProgressBar::render(const std::string& label, int percent, int width)
{
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    // Rounds down: 99 % of 40 cells gives 39, so the last cell fills only at 100 %.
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
    const int percent = static_cast<int>(std::min<int64_t>(done, mTotal) * 100 / mTotal);
    if (percent == mShown) return;
    // Returning before mShown is set keeps the delay in force and lets a later call with the same
    // percentage draw.
    if (mShown < 0 && now() - mStarted < kDelaySeconds) return;
    mShown = percent;
    std::fprintf(stderr, "\r%s", render(mLabel, percent, kBarWidth).c_str());
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (!mEnabled || mShown < 0) return;
    update(mTotal);
    std::fputc('\n', stderr);
}

} // namespace ZindraTool
