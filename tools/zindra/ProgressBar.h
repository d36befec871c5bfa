// A one-line progress bar on standard error, drawn only when standard error is a terminal
// (so logs and pipes stay clean), only once its step has taken a second (so quick steps
// show nothing), and only when the shown percentage changes.
#pragma once

#include <cstdint>
#include <string>

namespace ZindraTool
{

class ProgressBar
{
public:
    // `total` units make 100 %; `enabled` false draws nothing (tests, pipes).
    ProgressBar(const std::string& label, int64_t total, bool enabled);
    // Standard error is a terminal.
    static bool stderrIsTerminal();

    void update(int64_t done);
    // Draws 100 % and ends the line, when the bar was drawn at all.
    void finish();
    // Seconds a step runs before its bar appears.
    static constexpr double kDelaySeconds = 1.0;
    // The line for a percentage, e.g. "label [#####.....]  50%".
    static std::string render(const std::string& label, int percent, int width);

private:
    std::string mLabel;
    int64_t mTotal;
    bool mEnabled;
    int mShown = -1;
    double mStarted; // monotonic seconds
};

} // namespace ZindraTool
