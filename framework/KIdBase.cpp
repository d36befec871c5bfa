/*
 * Keeps a name in a zero-filled fixed buffer and compares at most kNameLength characters, so texts
 * that differ only beyond that count as equal.
 */
#include "framework/KIdBase.h"

#include <cstring>

namespace Kovra
{

const char KIdBase::kTypeName[] = "KIdBase";

bool KIdBase::isName(const char* text) const
{
    if (text == nullptr) return false;
    return std::strncmp(mName, text, kNameLength) == 0;
}

void KIdBase::setName(const char* text)
{
    std::memset(mName, 0, sizeof(mName));
    if (text == nullptr) return;
    std::strncpy(mName, text, kNameLength);
    mName[kNameLength] = '\0';
}

} // namespace Kovra
