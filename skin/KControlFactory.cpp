/*
 * Builds a control from one skin line by way of a table row: the row's kind words become KArgKind
 * values, and each token is then resolved by its kind into a slot of KControlArgs. A lookup that
 * fails leaves null or -1 in its slot, which requiredPresent() turns into a refusal before the
 * row's create function runs. Slot numbers follow the order of the kind words, so changing a row's
 * argument list also changes the indices its create function must use.
 */
#include "skin/KControlFactory.h"

#include "editor/KCanvas.h"
#include "framework/KEffect.h"
#include "skin/KColourResource.h"
#include "skin/KControlPlacement.h"
#include "skin/KEditorControl.h"
#include "skin/KEditorSkin.h"
#include "skin/KFontResource.h"
#include "skin/KImageResource.h"
#include "xp/TokenReader.h"

#include <cstring>
#include <strings.h>

namespace Kovra
{

namespace
{

struct KindWord
{
    const char* word;
    KArgKind kind;
};

// A new kind needs a word here and a case in readArgument(), plus one in requiredPresent() if it
// can come out empty, since that switch lets unlisted kinds through.
const KindWord kKindWords[] = {
    {"param", KArgKind::Parameter},    {"colour", KArgKind::Colour},
    {"image", KArgKind::Image},        {"font", KArgKind::Font},
    {"value", KArgKind::Value},        {"value?", KArgKind::OptionalValue},
    {"intvalue", KArgKind::IntValue},  {"history", KArgKind::History},
    {"command", KArgKind::Command},    {"int", KArgKind::Integer},
    {"number", KArgKind::Number},      {"align", KArgKind::Alignment},
    {"orient", KArgKind::Orientation}, {"text", KArgKind::Text},
};

KArgKind kindOfWord(const char* word, std::size_t length)
{
    for (const KindWord& entry : kKindWords)
    {
        // The word is a slice of the list with no terminator of its own, so lengths are compared
        // first. Without that, "int" would match "intvalue", which stands earlier and begins with
        // the same three letters.
        if (std::strlen(entry.word) == length && std::strncmp(entry.word, word, length) == 0)
            return entry.kind;
    }
    return KArgKind::Unknown;
}

bool isNullToken(const char* token)
{
    return token != nullptr && strcasecmp(token, "Null") == 0;
}

// A published value of type `tag`, or null ("Null" gives none).
void* findValue(KEffect* effect, const char* token, const char* tag)
{
    if (effect == nullptr || token == nullptr || isNullToken(token)) return nullptr;
    return effect->findFeature(token, tag);
}

KControlArgs::Arg readArgument(KArgKind kind, const KControlPlacement& placement,
                               const XP::TokenReader& tokens, int index)
{
    KControlArgs::Arg arg;
    arg.kind = kind;
    const char* token = tokens.getToken(index);
    KEditorSkin* skin = placement.skin;
    KEffect* effect = placement.effect;
    switch (kind)
    {
    case KArgKind::Parameter:
        arg.integer = effect != nullptr && token != nullptr ? effect->findParameter(token) : -1;
        break;
    case KArgKind::Colour:
        if (skin != nullptr)
        {
            auto* resource = static_cast<KColourResource*>(
                skin->findResource(token, KColourResource::kTypeName));
            arg.colour = resource != nullptr ? resource->getColour() : nullptr;
        }
        break;
    case KArgKind::Image:
        if (skin != nullptr)
            arg.image =
                static_cast<KImageResource*>(skin->findResource(token, KImageResource::kTypeName));
        break;
    case KArgKind::Font:
        if (skin != nullptr)
        {
            auto* resource =
                static_cast<KFontResource*>(skin->findResource(token, KFontResource::kTypeName));
            arg.font = resource != nullptr ? resource->getFont() : nullptr;
        }
        break;
    case KArgKind::Value:
    case KArgKind::OptionalValue:
        arg.value = findValue(effect, token, KEffectFeature::kDoubleType);
        // The tag chosen here fixes what the untyped pointer addresses; KControlArgs::value()
        // later casts it back on the strength of the kind alone.
        break;
    case KArgKind::IntValue:
        arg.value = findValue(effect, token, KEffectFeature::kInt32Type);
        break;
    case KArgKind::History:
        arg.value = findValue(effect, token, KEffectFeature::kHistoryType);
        break;
    case KArgKind::Command:
        arg.integer = effect != nullptr && token != nullptr ? effect->findCommand(token) : -1;
        break;
    case KArgKind::Integer:
        arg.integer = tokens.getTokenInt(index);
        break;
    case KArgKind::Number:
        arg.number = tokens.getTokenDouble(index);
        break;
    case KArgKind::Alignment:
        arg.integer = parseAlignment(token);
        break;
    case KArgKind::Orientation:
        arg.integer = parseOrientation(token);
        break;
    case KArgKind::Text:
        // A missing token becomes empty text, so a null from text() means a bad index or another
        // kind.
        arg.text = token != nullptr ? token : "";
        break;
    case KArgKind::Unknown:
        break;
    }
    return arg;
}

} // namespace

int parseOrientation(const char* word)
{
    static const char* const kWords[] = {"LeftToRight", "RightToLeft", "TopToBottom",
                                         "BottomToTop"};
    if (word == nullptr) return kOrientNone;
    for (int i = 0; i < 4; ++i)
    {
        // The position plus one is the KOrientation number, so the word order must follow the
        // enum: TopToBottom at index 2 gives 3.
        if (strcasecmp(word, kWords[i]) == 0) return i + 1;
    }
    return kOrientNone;
}

const double* KControlArgs::value(int i) const
{
    if (!valid(i)) return nullptr;
    const KArgKind k = mArgs[i].kind;
    if (k != KArgKind::Value && k != KArgKind::OptionalValue) return nullptr;
    return static_cast<const double*>(mArgs[i].value);
}

const int32_t* KControlArgs::intValue(int i) const
{
    if (!valid(i) || mArgs[i].kind != KArgKind::IntValue) return nullptr;
    return static_cast<const int32_t*>(mArgs[i].value);
}

KHistory* KControlArgs::history(int i) const
{
    if (!valid(i) || mArgs[i].kind != KArgKind::History) return nullptr;
    return static_cast<KHistory*>(mArgs[i].value);
}

bool KControlArgs::add(const Arg& arg)
{
    // The factory ignores this result, which it can do because parseArgumentKinds() already caps
    // the count at the same kMaxArgs.
    if (mCount >= kMaxArgs) return false;
    mArgs[mCount++] = arg;
    return true;
}

bool KControlArgs::requiredPresent() const
{
    for (int i = 0; i < mCount; ++i)
    {
        const Arg& arg = mArgs[i];
        switch (arg.kind)
        {
        case KArgKind::Parameter:
        case KArgKind::Command:
            // Index 0 counts as found, so only negative numbers refuse the line.
            if (arg.integer < 0) return false;
            break;
        case KArgKind::Colour:
            if (arg.colour == nullptr) return false;
            break;
        case KArgKind::Image:
            if (arg.image == nullptr) return false;
            break;
        case KArgKind::Font:
            if (arg.font == nullptr) return false;
            break;
        case KArgKind::Value:
        case KArgKind::IntValue:
        case KArgKind::History:
            if (arg.value == nullptr) return false;
            break;
        case KArgKind::Unknown:
            return false;
        // The remaining kinds pass whatever they hold. An orientation word that read as 0, for
        // example, still reaches the row's function, which has to judge it.
        default:
            break;
        }
    }
    return true;
}

bool parseArgumentKinds(const char* arguments, KArgKind* kinds, int* count)
{
    *count = 0;
    if (arguments == nullptr) return true;
    const char* p = arguments;
    while (*p != '\0')
    {
        while (*p == ' ')
            ++p;
        // Trailing spaces end here; otherwise they would form a word of length zero, which is no
        // known kind, and the list would be refused.
        if (*p == '\0') break;
        const char* start = p;
        while (*p != '\0' && *p != ' ')
            ++p;
        const KArgKind kind = kindOfWord(start, std::size_t(p - start));
        // The limit is tested before the write, so kinds needs room for kMaxArgs entries and a
        // seventeenth word is refused. On refusal, count holds the number stored so far.
        if (kind == KArgKind::Unknown || *count >= KControlArgs::kMaxArgs) return false;
        kinds[(*count)++] = kind;
    }
    return true;
}

KEditorControl* createControlFromTypes(const KControlType* types,
                                       const KControlPlacement& placement, XP::TokenReader& tokens)
{
    if (types == nullptr) return nullptr;
    const int keyword = tokens.mCursor;
    const KControlType* type = nullptr;
    for (const KControlType* row = types; row->mKeyword != nullptr; ++row)
    {
        if (tokens.isToken(keyword, row->mKeyword))
        {
            // The first match wins, so a row placed in front replaces a later one with the same
            // keyword.
            type = row;
            break;
        }
    }
    if (type == nullptr || type->mCreate == nullptr) return nullptr;

    KArgKind kinds[KControlArgs::kMaxArgs];
    int count = 0;
    if (!parseArgumentKinds(type->mArguments, kinds, &count)) return nullptr;
    // With the keyword at token 2 and three arguments, at least six tokens are needed, as 6 - 2 =
    // 1 + 3. Extra tokens are accepted and left unread. Up to here this function has not moved the
    // cursor; a refusal further down comes after the arguments were consumed.
    if (tokens.getNumTokens() - keyword < 1 + count) return nullptr;

    // Every argument is read before any is judged.
    tokens.mCursor = keyword + 1;
    KControlArgs args;
    for (int i = 0; i < count; ++i)
        args.add(readArgument(kinds[i], placement, tokens, tokens.mCursor++));
    if (!args.requiredPresent()) return nullptr;
    return type->mCreate(placement, args);
}

} // namespace Kovra
