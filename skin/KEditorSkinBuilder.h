#pragma once
// The skin builder: reads a skin text line by line and fills a KEditorSkin
// with its size, pages, resources, checks, conditions, backgrounds and
// controls, then wraps it in a KEditor.
//
// The language has no error messages: a line with too few tokens, an unknown
// keyword, kind or type, a missing name or a bad value does nothing, and
// parsing always runs to the end. Only a skin without a usable "Init" (width,
// height and page count from 1 to 32767) is rejected: no skin, no editor.
//
// Commands (keywords in any case; names of resources, checks and controls
// exact, first 35 characters; parameter identifiers in any case):
//   Init w h pages                 BackgroundMap image
//   BackgroundImage page image frame(1-based)
//   StartPage page                 RefreshThrottleMs value
//   Condition [Not] check ...      ConditionElse      EndCondition
//   AddCheck name Param id op value | InOut op n op n | OS system |
//                 HasParam id
//   AddResource name PngResource file fw fh count | RGBColour r g b |
//                    RGBAColour r g b a | DefFont size colour face
//   AddControl page x y w h type args...
//   AddNameCtl name page x y w h type args...
//   InstallTTF face file
//
// The builder knows no control type of its own: it is given the table of
// types it reads control lines with (skin/KControlFactory.h), usually the
// framework's (controls/KFrameworkControls.h). A product derives from the
// builder to add its own control types (createControl) or resource kinds
// (createResource) and hands everything else to these.

namespace XP
{
class InputReader;
class TokenReader;
} // namespace XP

namespace Kovra
{

class KConditionSet;
class KEditor;
class KEditorCheck;
class KEditorControl;
class KEditorResource;
class KEditorSkin;
class KEffect;
struct KControlPlacement;
struct KControlType;

class KEditorSkinBuilder
{
public:
    // The largest editor side the host's 16-bit size reply can carry.
    static constexpr int kMaxEditorSide = 32767;
    // The most pages a skin may have: far more than an editor's page tabs
    // offer, and few enough that a "BackgroundMap" line, which appends one
    // background per page, stays small.
    static constexpr int kMaxPageCount = 256;

    // `controlTypes` (ended by a null keyword, not owned) may be null: then
    // no control line makes a control.
    KEditorSkinBuilder(KEffect* effect, const KControlType* controlTypes)
        : mEffect(effect), mControlTypes(controlTypes)
    {
    }
    virtual ~KEditorSkinBuilder() = default;

    KEditorSkinBuilder(const KEditorSkinBuilder&) = delete;
    KEditorSkinBuilder& operator=(const KEditorSkinBuilder&) = delete;

    // The control of a control line; the cursor stands on the type keyword.
    // Base: the rows of the builder's table. Null: no control.
    virtual KEditorControl* createControl(const KControlPlacement& placement,
                                          XP::TokenReader& tokens);
    // The resource of an "AddResource" line, unnamed; the cursor stands on
    // the kind keyword. Null: no resource.
    virtual KEditorResource* createResource(XP::TokenReader& tokens);

    // The editor of an embedded skin text; null when the resource cannot be
    // opened or the skin is rejected.
    KEditor* buildEditor(const char* resourceName);
    // The same for an opened reader (null when it is not open).
    KEditor* buildEditor(XP::InputReader& input);
    // The skin of a text; null when it is rejected.
    KEditorSkin* buildSkin(XP::InputReader& input);

protected:
    // The check of an "AddCheck" line, unnamed; the cursor stands on the
    // kind keyword. Null: no check.
    KEditorCheck* createCheck(XP::TokenReader& tokens);

    KEffect* mEffect;
    const KControlType* mControlTypes;
    // The skin being built; null outside buildSkin.
    KEditorSkin* mSkin = nullptr;

private:
    void parseLine(XP::TokenReader& tokens, KConditionSet& conditions);
    void parseCondition(XP::TokenReader& tokens, KConditionSet& conditions);
    void addBackgroundImage(XP::TokenReader& tokens, const KConditionSet& conditions);
    void addControlLine(XP::TokenReader& tokens, const KConditionSet& conditions, bool named);
};

} // namespace Kovra
