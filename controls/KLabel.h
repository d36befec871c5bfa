#pragma once
// "KLabel align text font interval": one line of text. A text with "$" in it
// is a template whose ${Name} variables the effect replaces by its
// information variables (sample rate, channel counts, host and plug-in
// names). With an interval of 0 the template is expanded once, when the skin
// is built; with an interval it is expanded again at every paint that comes
// more than that many nanoseconds of the uptime clock after the last one, or
// when the low 32 bits of the clock wrapped (every 4.29 seconds). A text
// without "$" is drawn as written and never repaints by itself.
//
// Threads: editor thread only.

#include "skin/KEditorControl.h"

#include <cstdint>
#include <memory>

namespace Kovra
{

class KControlArgs;
class KFont;

class KLabel : public KEditorControl
{
public:
    // Bytes of an expanded text, terminator included; a longer expansion is
    // cut there.
    static constexpr int kExpandedSize = 384;
    // Low 32 bits of a monotonic clock in nanoseconds.
    using ClockFunction = uint32_t (*)();

    KLabel(const KControlPlacement& placement, const char* text, const KFont* font, int align,
           int refresh);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

    // The text drawn at the last paint (or made at construction).
    const char* getText() const { return mText.get(); }
    const char* getTemplate() const { return mTemplate.get(); }
    bool isStatic() const { return mStatic; }
    int getRefresh() const { return mRefresh; }
    // Replaces the clock (tests); null restores the monotonic clock.
    void setClock(ClockFunction clock);

private:
    static std::unique_ptr<char[]> copyText(const char* text);
    void expand();

    std::unique_ptr<char[]> mTemplate;
    std::unique_ptr<char[]> mText;
    int mTextSize = 0;
    const KFont* mFont;
    int32_t mAlign;
    int32_t mRefresh = 0;
    int32_t mLastTime = 0;
    bool mStatic = true;
    ClockFunction mClock;
};

} // namespace Kovra
