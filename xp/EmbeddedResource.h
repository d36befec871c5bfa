#pragma once
// The process-wide registry of files embedded in the module. Every embedded
// file gets one static record, registered by a module initialiser generated
// at build time (cmake/ZindraResources.cmake). Registration happens while the
// module loads, before any other code can ask; afterwards the registry is only
// read, so lookups need no synchronisation.

#include <cstdint>

namespace XP
{

// One embedded file. The bytes live in the module's read-only data and are
// never freed; the generator appends one zero byte after them (not counted in
// mSize), so a text resource can also be read as a terminated string.
struct EmbeddedResource
{
    const char* mName;
    int64_t mSize;
    const uint8_t* mData;
};

// Appends a record; a null record is ignored. Called by the module initialisers.
void registerEmbeddedResource(const EmbeddedResource* record);

// The bytes of the first record whose name equals `name` ignoring case, or
// null when there is none (then `size` is left untouched). `size` may be null.
const uint8_t* findEmbeddedResource(const char* name, int64_t* size);

// Number of registered records (for tests and tools).
int countEmbeddedResources();

} // namespace XP
