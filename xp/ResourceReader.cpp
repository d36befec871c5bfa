/*
 * Serves embedded resources and caller memory as byte streams; both readers keep begin, end and
 * position pointers and share one copy routine that advances the position.
 */
#include "xp/ResourceReader.h"

#include "xp/EmbeddedResource.h"

#include <cstring>

namespace XP
{
namespace
{

size_t copyFrom(const uint8_t*& pos, const uint8_t* end, void* buffer, size_t count)
{
    if (pos == nullptr || buffer == nullptr || pos >= end) return 0;
    const size_t left = static_cast<size_t>(end - pos);
    // With 100 bytes left, a request for 2048 copies 100 and the next call returns 0.
    const size_t k = count < left ? count : left;
    std::memcpy(buffer, pos, k);
    pos += k;
    return k;
}

} // namespace

bool ResourceData::load(const char* name)
{
    clear();
    // A failed lookup does not write mSize, so the zero from clear() stands.
    mData = findEmbeddedResource(name, &mSize);
    return mData != nullptr && mSize > 0;
}

void ResourceData::clear()
{
    if (mOwned) delete[] mData;
    mData = nullptr;
    mSize = 0;
    mOwned = false;
}

bool ResourceReader::open(const char* name)
{
    // Reset first, because load() may free the bytes these point to and a failed load must leave
    // the reader closed.
    mBegin = mEnd = mPos = nullptr;
    if (mResource.load(name))
    {
        mBegin = mPos = mResource.mData;
        mEnd = mBegin + mResource.mSize;
    }
    return isOpen();
}

size_t ResourceReader::read(void* buffer, size_t count)
{
    return copyFrom(mPos, mEnd, buffer, count);
}

MemoryReader::MemoryReader(const void* data, size_t size)
{
    if (data != nullptr && size > 0)
    {
        mBegin = mPos = static_cast<const uint8_t*>(data);
        mEnd = mBegin + size;
    }
}

size_t MemoryReader::read(void* buffer, size_t count)
{
    return copyFrom(mPos, mEnd, buffer, count);
}

} // namespace XP
