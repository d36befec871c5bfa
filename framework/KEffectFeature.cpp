/*
 * Defines each type tag once, so its address is the same everywhere.
 */
#include "framework/KEffectFeature.h"

namespace Kovra
{

const char KEffectFeature::kDoubleType[] = "double";
const char KEffectFeature::kInt32Type[] = "int32";
const char KEffectFeature::kHistoryType[] = "KHistory";

} // namespace Kovra
