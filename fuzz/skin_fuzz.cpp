// Arbitrary text through the skin builder of a small effect, and every skin
// that builds opened headless: drawing passes on each page, mouse presses,
// drags and releases anywhere (also outside the editor), parameter changes
// that flip conditions, a close and a reopen. The effect's command opens
// the menu bound to it, so presses on a command button reach the overlays. Asserted besides the
// sanitizers' checks: a built skin has a usable size, every control's
// condition set holds only terms the skin owns, and a capture always names a
// control of the skin.
//
// The fixture control types draw with every canvas primitive, so the
// builder's resources (colours, fonts, font faces, images) all reach the
// drawing context. The embedded images are "F2.png" (two 20 x 10 frames) and
// "Odd.png" (not a PNG); the font face file is "DejaVuSansMono.ttf".

#include "controls/KFrameworkControls.h"
#include "editor/KCanvas.h"
#include "editor/KEditorWindow.h"
#include "editor/KOffscreenImage.h"
#include "framework/KEffect.h"
#include "skin/KCondition.h"
#include "skin/KControlFactory.h"
#include "skin/KControlPlacement.h"
#include "skin/KEditor.h"
#include "skin/KEditorControl.h"
#include "skin/KEditorSkin.h"
#include "skin/KEditorSkinBuilder.h"
#include "skin/KImageResource.h"
#include "xp/EmbeddedResource.h"
#include "xp/ResourceReader.h"
#include "xp/TokenReader.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Kovra;

namespace
{

void require(bool condition)
{
    if (!condition) __builtin_trap();
}

VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

class FuzzEffect : public KEffect
{
public:
    FuzzEffect() : KEffect(&quietHost, 1, 3, 2, 2)
    {
        auto* gain = new KRangeParam("Gain");
        gain->mMax = 10.0;
        gain->mSteps = 10;
        mParameters.add(gain);
        mParameters.add(new KSwitchParam("MidiMode"));
        auto* freq = new KLogRangeParam("Freq");
        freq->mMin = 40.0;
        freq->mMax = 2000.0;
        mParameters.add(freq);
        mBank.initialise(1, &mParameters);
        mCommands.add(new KEffectCommand("SelectScale", 0));
        mFeatures.add(new KEffectFeature("Level", &mLevel));
        mFeatures.add(new KEffectFeature("Count", &mCount));
    }
    void resetProcessing() override {}
    bool supportsChannels(int numInputs, int numOutputs) override
    {
        return numInputs >= 1 && numInputs <= 2 && numOutputs >= 1 && numOutputs <= 2;
    }
    void applyParameters() override {}
    // The command opens a menu bound to it, as a product's would, so that
    // presses reach the skin's overlays too.
    // (The editor is not installed in the effect here, so it is asked
    // directly.)
    void executeCommand(int commandId, bool, bool) override
    {
        if (mMenuEditor != nullptr) mMenuEditor->openMenu(commandId);
    }
    bool getMenuChoice(int, char* first, int firstSize, char* second, int secondSize) override
    {
        std::snprintf(first, size_t(firstSize), "A");
        std::snprintf(second, size_t(secondSize), "x");
        return true;
    }

    KEditor* mMenuEditor = nullptr;
    double mLevel = 0.5;
    int32_t mCount = 3;
};

// "FBox colour colour": a filled box with a diagonal line, a dot and a
// polyline.
class BoxControl : public KEditorControl
{
public:
    BoxControl(const KControlPlacement& p, const KControlArgs& a)
        : KEditorControl(p), mFill(a.colour(0)), mLine(a.colour(1))
    {
    }
    void paint(KCanvas& canvas) override
    {
        canvas.fillRect(0, 0, mW, mH, mFill);
        canvas.drawLine(mLine, 0, 0, mW, mH, 1.5);
        canvas.drawHLine(0, mH / 2, mW, mLine);
        canvas.drawVLine(mW / 2, 0, mH, mLine);
        canvas.fillCircle(mLine, mW * 0.5, mH * 0.5, mH * 0.25);
        const double points[6] = {0.0, double(mH), mW * 0.5, 0.0, double(mW), double(mH)};
        canvas.drawPolyline(points, 3, mLine, 2.0);
    }
    int getCursor(int, int) override { return kCursorHand; }

private:
    const uint8_t* mFill;
    const uint8_t* mLine;
};

// "FText font align text": one line of text.
class TextControl : public KEditorControl
{
public:
    TextControl(const KControlPlacement& p, const KControlArgs& a)
        : KEditorControl(p), mFont(a.font(0)), mAlign(a.alignment(1))
    {
        std::strncpy(mText, a.text(2), sizeof(mText) - 1);
    }
    void paint(KCanvas& canvas) override { canvas.drawText(mText, 0, 0, mW, mH, mFont, mAlign); }
    int getCursor(int, int) override { return kCursorText; }

private:
    const KFont* mFont;
    int mAlign;
    char mText[256] = {};
};

// "FImg image int": one frame of an image (any frame number).
class ImageControl : public KEditorControl
{
public:
    ImageControl(const KControlPlacement& p, const KControlArgs& a)
        : KEditorControl(p), mImage(a.image(0)), mFrame(a.integer(1))
    {
    }
    void paint(KCanvas& canvas) override { mImage->drawFrame(canvas, 0, 0, mFrame); }

private:
    KImageResource* mImage;
    int mFrame;
};

// "FBar param colour": a bar of the parameter's value; a press or drag
// writes the value under the pointer, a control-click the default.
class BarControl : public KEditorControl
{
public:
    BarControl(const KControlPlacement& p, const KControlArgs& a)
        : KEditorControl(p), mParam(a.param(0)), mColour(a.colour(1))
    {
    }
    bool needsDraw() override
    {
        return KEditorControl::needsDraw() || getParamSnapped(mParam) != mShown;
    }
    void paint(KCanvas& canvas) override
    {
        mShown = getParamSnapped(mParam);
        canvas.fillRect(0, 0, int(mShown * mW), mH, mColour);
    }
    bool onMouseDown(bool, bool control, int x, int) override
    {
        beginParamGesture(mParam);
        set(control ? getParamDefault(mParam) : x);
        return true;
    }
    void onMouseMove(bool, bool, int x, int) override { set(x); }
    bool onMouseUp(bool, bool, int, int) override
    {
        endParamGesture(mParam);
        return true;
    }

private:
    void set(double x) { writeParam(mParam, mW > 0 ? x / mW : 0.0); }

    int mParam;
    const uint8_t* mColour;
    double mShown = -1.0;
};

// "FPage int colour": a press turns to the page; refuses releases.
class PageControl : public KEditorControl
{
public:
    PageControl(const KControlPlacement& p, const KControlArgs& a)
        : KEditorControl(p), mTarget(a.integer(0)), mColour(a.colour(1))
    {
    }
    void paint(KCanvas& canvas) override
    {
        if (mSkin->getPage() == mTarget) canvas.fillRect(0, 0, mW, mH, mColour);
    }
    bool onMouseDown(bool, bool, int, int) override
    {
        mSkin->setPage(mTarget);
        mSkin->invalidateAll();
        return true;
    }

private:
    int mTarget;
    const uint8_t* mColour;
};

// "FAll ...": one argument of every kind; draws nothing.
class ArgsControl : public KEditorControl
{
public:
    ArgsControl(const KControlPlacement& p, const KControlArgs&) : KEditorControl(p) {}
};

template <typename T>
KEditorControl* make(const KControlPlacement& placement, const KControlArgs& args)
{
    return new T(placement, args);
}

const KControlType kFuzzTypes[] = {
    {"FBox", "colour colour", &make<BoxControl>},
    {"FText", "font align text", &make<TextControl>},
    {"FImg", "image int", &make<ImageControl>},
    {"FBar", "param colour", &make<BarControl>},
    {"FPage", "int colour", &make<PageControl>},
    {"FAll",
     "param colour image font value value? intvalue history command int number align orient "
     "text",
     &make<ArgsControl>},
    {nullptr, nullptr, nullptr},
};

class FuzzBuilder : public KEditorSkinBuilder
{
public:
    explicit FuzzBuilder(KEffect* effect) : KEditorSkinBuilder(effect, frameworkControlTypes()) {}
    KEditorControl* createControl(const KControlPlacement& placement,
                                  XP::TokenReader& tokens) override
    {
        const int keyword = tokens.mCursor;
        if (KEditorControl* control = createControlFromTypes(kFuzzTypes, placement, tokens))
            return control;
        tokens.mCursor = keyword;
        return KEditorSkinBuilder::createControl(placement, tokens);
    }
};

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The images the fuzz skins may name, made once; the registry keeps
// pointers to the records and the bytes for the rest of the process.
void registerImages()
{
    static std::vector<uint8_t> png;
    static std::vector<uint8_t> odd = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
    static XP::EmbeddedResource records[2];
    static bool done = false;
    if (done) return;
    done = true;
    KOffscreenImage image(40, 10);
    const uint8_t left[4] = {200, 40, 40, 255};
    image.clear(left);
    cairo_t* cr = cairo_create(image.getSurface());
    cairo_set_source_rgba(cr, 0.2, 0.3, 0.9, 0.5);
    cairo_rectangle(cr, 20, 0, 20, 10);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png_stream(image.getSurface(), &appendBytes, &png);
    records[0] = {"F2.png", int64_t(png.size()), png.data()};
    records[1] = {"Odd.png", int64_t(odd.size()), odd.data()};
    XP::registerEmbeddedResource(&records[0]);
    XP::registerEmbeddedResource(&records[1]);
}

// Bytes of the input handed out one at a time, wrapping around.
class Dice
{
public:
    Dice(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    int next()
    {
        if (mSize == 0) return 0;
        const int value = mData[mPos % mSize] ^ int(mPos * 37);
        ++mPos;
        return value & 0xFF;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

void checkSkin(const KEditorSkin& skin)
{
    require(skin.mWidth >= 1 && skin.mHeight >= 1 && skin.mPageCount >= 1);
    const auto& terms = skin.getConditions();
    const auto& controls = skin.getControls();
    for (int i = 0; i < controls.count(); ++i)
    {
        const KConditionSet& set = controls.get(i)->mConditions;
        for (int t = 0; t < set.count(); ++t)
        {
            bool owned = false;
            for (int k = 0; k < terms.count() && !owned; ++k)
                owned = terms.get(k) == set.get(t);
            require(owned);
        }
    }
    require(skin.getCapture() >= -1 && skin.getCapture() < controls.count());
    // Overlays never reach outside the editor.
    const auto& overlays = skin.getOverlays();
    for (int i = 0; i < overlays.count(); ++i)
    {
        const KEditorControl* overlay = overlays.get(i);
        require(overlay->mX >= 0 && overlay->mY >= 0 &&
                int64_t(overlay->mX) + overlay->mW <= skin.mWidth &&
                int64_t(overlay->mY) + overlay->mH <= skin.mHeight);
    }
}

// Presses, drags and releases at places the input picks, some outside.
void play(KEditor& editor, Dice& dice, int events)
{
    KEditorSkin& skin = *editor.getSkin();
    KEditorWindow& window = *editor.getWindow();
    const int w = skin.mWidth;
    const int h = skin.mHeight;
    for (int i = 0; i < events; ++i)
    {
        const int x = dice.next() * (w + 20) / 256 - 10;
        const int y = dice.next() * (h + 20) / 256 - 10;
        const int action = dice.next();
        const bool shift = (action & 16) != 0;
        const bool control = (action & 32) != 0;
        switch (action % 5)
        {
        case 0:
            window.mouseDown(x, y, shift, control);
            break;
        case 1:
            window.mouseUp(x, y, shift, control);
            break;
        case 2:
            window.mouseMove(x, y, shift, control);
            break;
        case 3:
            window.mouseEntered(x, y);
            break;
        default:
            window.mouseExited();
            break;
        }
        checkSkin(skin);
        if (action & 64) editor.idle();
    }
}

// Editors above this many pixels are built but not drawn: their offscreen
// image alone would be larger than the fuzzer's memory budget.
constexpr int64_t kMaxPixels = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    registerImages();
    FuzzEffect effect;
    FuzzBuilder builder(&effect);
    XP::MemoryReader reader(data, size);
    KEditor* editor = builder.buildEditor(reader);
    if (editor == nullptr) return 0;
    effect.mMenuEditor = editor;
    KEditorSkin& skin = *editor->getSkin();
    checkSkin(skin);
    if (int64_t(skin.mWidth) * skin.mHeight <= kMaxPixels)
    {
        Dice dice(data, size);
        require(editor->openHeadless());
        editor->idle();
        const int pages = skin.mPageCount < 4 ? skin.mPageCount : 4;
        for (int page = 0; page <= pages + 1; ++page)
        {
            skin.setPage(page);
            editor->idle();
            play(*editor, dice, 6);
            effect.setParameter(1, (page & 1) ? 1.0f : 0.0f); // flips MidiMode checks
            editor->refresh();
            editor->idle();
        }
        editor->close();
        require(editor->openHeadless());
        play(*editor, dice, 6);
        editor->idle();
        editor->close();
    }
    delete editor;
    return 0;
}
