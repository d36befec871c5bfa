/*
 * Translates between the twelve note switches and the menu's pair of key and scale texts. A picked
 * pair is joined, parsed into a choice and expanded to target switches, and the effect is written
 * only where these differ from the caller's snapshot.
 */
#include "plugin/ZindraScaleMenu.h"

#include "core/ZindraParameters.h"
#include "framework/KEffect.h"

#include <cstdio>

namespace Kovra::ZindraScaleMenu
{

bool choiceOf(const ZindraScales::Switches& switches, char* first, int firstSize, char* second,
              int secondSize)
{
    if (first == nullptr || second == nullptr || firstSize < 1 || secondSize < 1) return false;
    ZindraScales::Choice choice;
    // Both buffers are still unwritten here, so their texts count only after a true result.
    if (!ZindraScales::findScale(switches, choice)) return false;
    std::snprintf(first, size_t(firstSize), "%s",
                  ZindraScales::keyName(choice.key, ZindraScales::Sharp::kSign));
    std::snprintf(second, size_t(secondSize), "%s", ZindraScales::scaleName(choice.scale));
    return true;
}

void select(KEffect& effect, const ZindraScales::Switches& current,
            const ZindraScales::Choice& choice)
{
    const ZindraScales::Switches target = ZindraScales::switchesOf(choice);
    for (int k = 0; k < ZindraScales::kNumKeys; ++k)
    {
        // Compared with the snapshot, not the effect, so `current` must be fresh.
        if (target[size_t(k)] == current[size_t(k)]) continue;
        const int index = ZindraParam::kNote00 + k;
        effect.beginEdit(index);
        effect.setParameterFromEditor(index, target[size_t(k)] ? 1.0 : 0.0);
        effect.endEdit(index);
    }
}

void chosen(KEffect& effect, const ZindraScales::Switches& current, const char* first,
            const char* second)
{
    if (first == nullptr || second == nullptr) return;
    char text[96];
    // "D" and "natural minor" become "D natural minor"; snprintf cuts the text at 95 characters.
    std::snprintf(text, sizeof(text), "%s %s", first, second);
    ZindraScales::Choice choice;
    if (ZindraScales::parse(text, choice)) select(effect, current, choice);
}

} // namespace Kovra::ZindraScaleMenu
