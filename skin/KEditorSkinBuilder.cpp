/*
 * Turns skin text into a KEditorSkin, one line at a time, and can wrap the result in a KEditor.
 * buildSkin() holds the skin in mSkin while parseLine() picks an action by the first token and the
 * create methods read the rest from the token cursor. A line can use only names defined above it,
 * because lookups search what the skin holds so far. One condition set runs through the whole text
 * and applies to the backgrounds and controls that follow it. Size and page count are checked only
 * after the last line, and a skin that fails is deleted.
 */
#include "skin/KEditorSkinBuilder.h"

#include "framework/KEffect.h"
#include "skin/KColourResource.h"
#include "skin/KCondition.h"
#include "skin/KControlFactory.h"
#include "skin/KControlPlacement.h"
#include "skin/KEditor.h"
#include "skin/KEditorCheck.h"
#include "skin/KEditorControl.h"
#include "skin/KEditorSkin.h"
#include "skin/KFontResource.h"
#include "skin/KFontTypeResource.h"
#include "skin/KImageResource.h"
#include "xp/ResourceReader.h"
#include "xp/TokenReader.h"

#include <cmath>
#include <cstdint>

namespace Kovra
{

namespace
{
// A colour component keeps only its low 8 bits: 300 gives 44.
uint8_t componentOf(int value)
{
    // Going through unsigned gives negative values a defined result too: -1 becomes 255.
    return uint8_t(unsigned(value) & 0xFFu);
}

// Tokens from the cursor on.
int tokensLeft(const XP::TokenReader& tokens)
{
    // The token at the cursor is counted, so a keyword with four arguments needs a result of at
    // least 5.
    return tokens.getNumTokens() - tokens.mCursor;
}
} // namespace

KEditorControl* KEditorSkinBuilder::createControl(const KControlPlacement& placement,
                                                  XP::TokenReader& tokens)
{
    return createControlFromTypes(mControlTypes, placement, tokens);
}

KEditorResource* KEditorSkinBuilder::createResource(XP::TokenReader& tokens)
{
    // The cursor stands on the kind keyword. Each branch moves it past its arguments before
    // checking them, so it has advanced even when null is returned. Resources are made without a
    // name here; parseLine() gives it afterwards.
    const int k = tokens.mCursor;
    const int left = tokensLeft(tokens);
    if (tokens.isToken(k, "PngResource") && left >= 5)
    {
        const int frameWidth = tokens.getTokenInt(k + 2);
        const int frameHeight = tokens.getTokenInt(k + 3);
        const int frameCount = tokens.getTokenInt(k + 4);
        tokens.mCursor = k + 5;
        // A zero or negative frame size or count yields no resource, so later lines naming it find
        // nothing.
        if (frameWidth < 1 || frameHeight < 1 || frameCount < 1) return nullptr;
        return new KImageResource(nullptr, tokens.getToken(k + 1), frameWidth, frameHeight,
                                  frameCount);
    }
    if (tokens.isToken(k, "RGBColour") && left >= 4)
    {
        tokens.mCursor = k + 4;
        // This form has no alpha argument, so the colour is made fully opaque with 255.
        return new KColourResource(nullptr, componentOf(tokens.getTokenInt(k + 1)),
                                   componentOf(tokens.getTokenInt(k + 2)),
                                   componentOf(tokens.getTokenInt(k + 3)), 255);
    }
    if (tokens.isToken(k, "RGBAColour") && left >= 5)
    {
        tokens.mCursor = k + 5;
        return new KColourResource(
            nullptr, componentOf(tokens.getTokenInt(k + 1)), componentOf(tokens.getTokenInt(k + 2)),
            componentOf(tokens.getTokenInt(k + 3)), componentOf(tokens.getTokenInt(k + 4)));
    }
    if (tokens.isToken(k, "DefFont") && left >= 4)
    {
        tokens.mCursor = k + 4;
        // The test below is written as !(size > 0.0) so that a NaN is refused along with zero and
        // negative sizes.
        const double size = tokens.getTokenDouble(k + 1);
        // An infinite size has no glyphs to draw; it counts as a bad size.
        if (!(size > 0.0) || !std::isfinite(size) || mSkin == nullptr) return nullptr;
        // The cast holds because findResource() returns only a resource of exactly the requested
        // kind. The colour has to be defined on an earlier line; if it is missing or "Null", the
        // font is dropped.
        auto* colour = static_cast<KColourResource*>(
            mSkin->findResource(tokens.getToken(k + 2), KColourResource::kTypeName));
        if (colour == nullptr) return nullptr;
        return new KFontResource(nullptr, size, colour->getColour(), tokens.getToken(k + 3));
    }
    return nullptr;
}

KEditorCheck* KEditorSkinBuilder::createCheck(XP::TokenReader& tokens)
{
    const int k = tokens.mCursor;
    const int left = tokensLeft(tokens);
    if (tokens.isToken(k, "Param") && left >= 4)
    {
        tokens.mCursor = k + 4;
        // Without an effect the index is -1, the same as for an unknown parameter, and no check is
        // made.
        const int index = mEffect != nullptr ? mEffect->findParameter(tokens.getToken(k + 1)) : -1;
        const KCompareOp op = parseCompareOp(tokens.getToken(k + 2));
        if (index < 0 || op == kOpInvalid) return nullptr;
        return new KParamCheck(mEffect, index, op, tokens.getTokenDouble(k + 3));
    }
    if (tokens.isToken(k, "InOut") && left >= 5)
    {
        tokens.mCursor = k + 5;
        const KCompareOp inOp = parseCompareOp(tokens.getToken(k + 1));
        const KCompareOp outOp = parseCompareOp(tokens.getToken(k + 3));
        // Both comparisons must parse; one bad operator drops the whole check rather than leaving
        // half of it.
        if (inOp == kOpInvalid || outOp == kOpInvalid || mEffect == nullptr) return nullptr;
        return new KInOutCheck(mEffect, inOp, tokens.getTokenInt(k + 2), outOp,
                               tokens.getTokenInt(k + 4));
    }
    if (tokens.isToken(k, "HasParam") && left >= 2)
    {
        tokens.mCursor = k + 2;
        const char* id = tokens.getToken(k + 1);
        // The answer is settled now and handed over as a plain bool. An unknown parameter gives a
        // check that holds false, where "Param" would give no check at all.
        return new KHasParamCheck(mEffect != nullptr && mEffect->findParameter(id) >= 0);
    }
    if (tokens.isToken(k, "OS") && left >= 2)
    {
        tokens.mCursor = k + 2;
        // Also decided once, while the skin is built.
        return new KOSCheck(KOSCheck::namesThisSystem(tokens.getToken(k + 1)));
    }
    return nullptr;
}

KEditor* KEditorSkinBuilder::buildEditor(const char* resourceName)
{
    XP::ResourceReader reader;
    // A null name is refused before the reader is asked to open it.
    if (resourceName == nullptr || !reader.open(resourceName)) return nullptr;
    return buildEditor(reader);
}

KEditor* KEditorSkinBuilder::buildEditor(XP::InputReader& input)
{
    if (!input.isOpen()) return nullptr;
    KEditorSkin* skin = buildSkin(input);
    if (skin == nullptr) return nullptr;
    return new KEditor(mEffect, skin);
}

KEditorSkin* KEditorSkinBuilder::buildSkin(XP::InputReader& input)
{
    // mSkin is set only while the text is parsed; createResource() and the line handlers look
    // names up in it and add to it.
    mSkin = new KEditorSkin(mEffect);
    {
        XP::TokenReader tokens(input);
        // Lives across all lines, so a "Condition" line stays in force until another one replaces
        // it or "EndCondition" clears it.
        KConditionSet conditions;
        while (tokens.readLine())
        {
            if (tokens.getNumTokens() > 0) parseLine(tokens, conditions);
        }
    }
    KEditorSkin* skin = mSkin;
    mSkin = nullptr;
    // Checked after the whole text because "Init" may appear more than once and the last complete
    // one counts.
    const bool sized = skin->mWidth >= 1 && skin->mWidth <= kMaxEditorSide && skin->mHeight >= 1 &&
                       skin->mHeight <= kMaxEditorSide;
    if (!sized || skin->mPageCount < 1 || skin->mPageCount > kMaxPageCount)
    {
        // The skin owns all that was added to it, so this one delete also frees the resources,
        // checks and controls made so far.
        delete skin;
        return nullptr;
    }
    // Done here because only now is the editor size final.
    skin->dropOverlaysOutside();
    return skin;
}

// Token counts include the keyword, so "Init" with three numbers needs n to be at least 4. A line
// that is too short or has an unknown keyword changes nothing and parsing goes on.
void KEditorSkinBuilder::parseLine(XP::TokenReader& tokens, KConditionSet& conditions)
{
    const int n = tokens.getNumTokens();
    tokens.mCursor = 1;
    if (tokens.isToken(0, "Init"))
    {
        if (n >= 4)
        {
            mSkin->mWidth = tokens.getTokenInt(1);
            mSkin->mHeight = tokens.getTokenInt(2);
            mSkin->mPageCount = tokens.getTokenInt(3);
        }
    }
    else if (tokens.isToken(0, "BackgroundMap"))
    {
        if (n >= 2)
        {
            // The map uses the page count known so far: before any "Init" it is 0 and no
            // background is added.
            auto* image = static_cast<KImageResource*>(
                mSkin->findResource(tokens.getToken(1), KImageResource::kTypeName));
            // Not while the skin has more pages than a skin may have: that
            // map could not be built in time, and the skin is rejected
            // unless a later "Init" lowers its page count.
            if (image != nullptr && mSkin->mPageCount <= kMaxPageCount)
                mSkin->addBackgroundMap(image, conditions);
        }
    }
    else if (tokens.isToken(0, "BackgroundImage"))
    {
        if (n >= 4) addBackgroundImage(tokens, conditions);
    }
    else if (tokens.isToken(0, "StartPage"))
    {
        const int page = tokens.getTokenInt(1);
        // The page is checked against the current count, so a "StartPage" placed before "Init" is
        // compared with 0 and ignored.
        if (n >= 2 && page >= 1 && page <= mSkin->mPageCount) mSkin->mStartPage = page;
    }
    else if (tokens.isToken(0, "RefreshThrottleMs"))
    {
        if (n >= 2) mSkin->mRefreshThrottle = tokens.getTokenInt(1);
    }
    else if (tokens.isToken(0, "Condition"))
    {
        if (n >= 2) parseCondition(tokens, conditions);
    }
    else if (tokens.isToken(0, "ConditionElse"))
    {
        // Flips the running set for the lines that follow; a second "ConditionElse" flips it back.
        conditions.mInvert = !conditions.mInvert;
    }
    else if (tokens.isToken(0, "EndCondition"))
    {
        conditions.clear();
    }
    else if (tokens.isToken(0, "AddCheck"))
    {
        if (n >= 3)
        {
            // Token 1 is the name, so the kind keyword that createCheck() expects is token 2.
            tokens.mCursor = 2;
            KEditorCheck* check = createCheck(tokens);
            if (check != nullptr)
            {
                // Names are not tested for duplicates. A second check of the same name is added,
                // but lookups by name keep finding the first.
                check->setName(tokens.getToken(1));
                mSkin->addCheck(check);
            }
        }
    }
    else if (tokens.isToken(0, "AddResource"))
    {
        if (n >= 2)
        {
            tokens.mCursor = 2;
            KEditorResource* resource = createResource(tokens);
            if (resource != nullptr)
            {
                resource->setName(tokens.getToken(1));
                mSkin->addResource(resource);
            }
        }
    }
    else if (tokens.isToken(0, "AddControl"))
    {
        if (n >= 6) addControlLine(tokens, conditions, false);
    }
    else if (tokens.isToken(0, "AddNameCtl"))
    {
        // One token more than "AddControl", for the name in front of the page and rectangle.
        if (n >= 7) addControlLine(tokens, conditions, true);
    }
    else if (tokens.isToken(0, "InstallTTF"))
    {
        if (n >= 3)
            mSkin->addResource(new KFontTypeResource(tokens.getToken(1), tokens.getToken(2)));
    }
}

void KEditorSkinBuilder::parseCondition(XP::TokenReader& tokens, KConditionSet& conditions)
{
    // Conditions do not nest: each "Condition" line starts again from an empty set.
    conditions.clear();
    const int n = tokens.getNumTokens();
    // "Condition Not A B" gives a negated term for A and a plain one for B, since the marker
    // covers one name only.
    for (int i = 1; i < n; ++i)
    {
        bool negate = false;
        // "Not" marks the next name; a "Not" at the end is a name itself.
        if (tokens.isToken(i, "Not") && i + 1 < n)
        {
            negate = true;
            ++i;
        }
        KCondition* term = mSkin->createCondition(tokens.getToken(i), negate);
        // A name without a check adds no term, so the set is built from the names that were found.
        // This includes checks that createCheck() refused.
        if (term != nullptr) conditions.add(term);
    }
}

void KEditorSkinBuilder::addBackgroundImage(XP::TokenReader& tokens,
                                            const KConditionSet& conditions)
{
    const int page = tokens.getTokenInt(1);
    const int frame = tokens.getTokenInt(3);
    auto* image = static_cast<KImageResource*>(
        mSkin->findResource(tokens.getToken(2), KImageResource::kTypeName));
    // Page 0 is accepted and means every page. Frames count from 1 in the text and from 0 in the
    // background, so frame 1 is stored as 0.
    if (image == nullptr || page < 0 || frame < 1) return;
    KEditorBg* background = new KEditorBg;
    background->page = page;
    background->image = image;
    background->frame = frame - 1;
    background->conditions.assign(conditions);
    mSkin->addBackground(background);
}

void KEditorSkinBuilder::addControlLine(XP::TokenReader& tokens, const KConditionSet& conditions,
                                        bool named)
{
    // A name shifts the numbers by one token. For "AddNameCtl", page to height are tokens 2 to 6
    // and the cursor lands on 7; for "AddControl" they are 1 to 5 and it lands on 6.
    const int first = named ? 2 : 1;
    KControlPlacement placement;
    placement.page = tokens.getTokenInt(first);
    placement.x = tokens.getTokenInt(first + 1);
    placement.y = tokens.getTokenInt(first + 2);
    placement.w = tokens.getTokenInt(first + 3);
    placement.h = tokens.getTokenInt(first + 4);
    // Only borrowed: this is the parser's running set, which later lines change and which ends
    // with buildSkin(). A control must not keep this pointer.
    placement.conditions = &conditions;
    placement.effect = mEffect;
    placement.skin = mSkin;
    tokens.mCursor = first + 5;
    KEditorControl* control = createControl(placement, tokens);
    if (control == nullptr) return;
    if (named) control->setName(tokens.getToken(1));
    // From here the skin owns the control and files it as an overlay or a page control. List order
    // follows line order, which decides hit tests and drawing.
    mSkin->addControl(control);
}

} // namespace Kovra
