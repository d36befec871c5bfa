#pragma once
// The control factory: turns the type keyword of a control line and the
// arguments after it into a control.
//
// Every control type is one row of a KControlType table: its keyword, the
// kinds of its arguments in skin order, and a function that builds the
// control from the arguments read. The factory
//  1. finds the row whose keyword equals the line's keyword ignoring case,
//     and requires at least 1 + (number of arguments) tokens from the keyword
//     on;
//  2. reads every argument by its kind (lookups below) before judging any;
//  3. refuses the line when a required argument came out empty: a parameter,
//     command, colour, image, font or published value that was not found
//     ("value?" is the one optional kind);
//  4. hands the rest to the row's function, which checks its own number
//     ranges (a radius above 0, a page from 1, ...) and returns null to
//     refuse.
//
// The skin builder reads control lines with one such table; the framework's
// controls bring theirs (controls/KFrameworkControls.h), and a product adds
// its own rows in front. Adding a type is one row in a table:
//     {"KPotDot", "param colour number colour", &KPotDot::create},
//
// Argument kinds (words of KControlType::mArguments, separated by spaces):
//   param     index of the first parameter whose identifier equals the token
//             ignoring case; -1 when none (required)
//   colour    bytes of the first resource of that exact name when it is a
//             KColourResource; "Null" (any case) gives none (required)
//   image     the KImageResource, by the same rule (required)
//   font      the KFont of a KFontResource, by the same rule (required)
//   value     address of a published double (KEffectFeature); "Null" gives
//             none (required)
//   value?    the same, optional (null is accepted)
//   intvalue  address of a published int32 (required)
//   history   address of a published KHistory (required)
//   command   number of the first command of that exact name; -1 when none
//             (required; "Null" has no special meaning)
//   int       the token read like atoi
//   number    the token read like atof, "Inf"/"-Inf" in any case giving the
//             infinities
//   align     parseAlignment: 0 left, 1 centre, 2 right
//   orient    "LeftToRight" 1, "RightToLeft" 2, "TopToBottom" 3,
//             "BottomToTop" 4 (any case), any other word 0
//   text      the token itself; valid only while the line is read, so the
//             control keeps its own copy

#include <cstdint>

namespace XP
{
class TokenReader;
}

namespace Kovra
{

class KEditorControl;
class KFont;
class KHistory;
class KImageResource;
struct KControlPlacement;

enum class KArgKind : uint8_t
{
    Parameter,
    Colour,
    Image,
    Font,
    Value,
    OptionalValue,
    IntValue,
    History,
    Command,
    Integer,
    Number,
    Alignment,
    Orientation,
    Text,
    Unknown
};

// Orientation values of the "orient" kind.
enum KOrientation : int32_t
{
    kOrientNone = 0,
    kOrientLeftToRight = 1,
    kOrientRightToLeft = 2,
    kOrientTopToBottom = 3,
    kOrientBottomToTop = 4
};

int parseOrientation(const char* word);

// The arguments read from one control line, in skin order. Each accessor
// answers for the kind the argument was read as (an accessor of another kind
// gives 0 or null).
class KControlArgs
{
public:
    static constexpr int kMaxArgs = 16;

    int count() const { return mCount; }
    KArgKind kind(int i) const { return valid(i) ? mArgs[i].kind : KArgKind::Unknown; }

    int param(int i) const { return intOf(i, KArgKind::Parameter, -1); }
    int command(int i) const { return intOf(i, KArgKind::Command, -1); }
    int integer(int i) const { return intOf(i, KArgKind::Integer, 0); }
    int alignment(int i) const { return intOf(i, KArgKind::Alignment, 0); }
    int orientation(int i) const { return intOf(i, KArgKind::Orientation, 0); }
    double number(int i) const
    {
        return valid(i) && mArgs[i].kind == KArgKind::Number ? mArgs[i].number : 0.0;
    }
    const uint8_t* colour(int i) const
    {
        return valid(i) && mArgs[i].kind == KArgKind::Colour ? mArgs[i].colour : nullptr;
    }
    KImageResource* image(int i) const
    {
        return valid(i) && mArgs[i].kind == KArgKind::Image ? mArgs[i].image : nullptr;
    }
    const KFont* font(int i) const
    {
        return valid(i) && mArgs[i].kind == KArgKind::Font ? mArgs[i].font : nullptr;
    }
    // A published double ("value" or "value?").
    const double* value(int i) const;
    const int32_t* intValue(int i) const;
    KHistory* history(int i) const;
    const char* text(int i) const
    {
        return valid(i) && mArgs[i].kind == KArgKind::Text ? mArgs[i].text : nullptr;
    }

    // Reading, for the factory.
    struct Arg
    {
        KArgKind kind = KArgKind::Unknown;
        int32_t integer = 0;
        double number = 0.0;
        const uint8_t* colour = nullptr;
        KImageResource* image = nullptr;
        const KFont* font = nullptr;
        void* value = nullptr;
        const char* text = nullptr;
    };
    bool add(const Arg& arg);
    // Every required argument was found.
    bool requiredPresent() const;

private:
    bool valid(int i) const { return i >= 0 && i < mCount && i < kMaxArgs; }
    int intOf(int i, KArgKind kind, int none) const
    {
        return valid(i) && mArgs[i].kind == kind ? mArgs[i].integer : none;
    }

    Arg mArgs[kMaxArgs];
    int mCount = 0;
};

using KControlCreate = KEditorControl* (*)(const KControlPlacement& placement,
                                           const KControlArgs& args);

struct KControlType
{
    const char* mKeyword;
    const char* mArguments; // argument kinds in skin order, separated by spaces
    KControlCreate mCreate;
};

// Builds the control of the line whose cursor stands on the type keyword,
// from the rows of `types` (ended by a null keyword). Consumes the keyword
// and the arguments; null when no row matches, the line is too short, a
// required argument is missing or the row's function refuses.
KEditorControl* createControlFromTypes(const KControlType* types,
                                       const KControlPlacement& placement, XP::TokenReader& tokens);

// The kinds of an argument list; false when a word is not a kind or there
// are more than KControlArgs::kMaxArgs. `count` receives their number.
bool parseArgumentKinds(const char* arguments, KArgKind* kinds, int* count);

} // namespace Kovra
