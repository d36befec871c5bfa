/*
 * Keeps pointers to embedded-file records in one array, which registration appends to and lookup
 * scans from the front, so the earliest of several records with equal names wins. The public
 * functions reach that array through registry(), which builds it on first use, so a module
 * initialiser can register before other static objects here are set up. Records are borrowed: the
 * registry frees its pointer array but not the records.
 */
#include "xp/EmbeddedResource.h"

#include <strings.h>

namespace XP
{
namespace
{

// The registry: a growable array of record pointers in registration order.
// It only grows while the module's initialisers run.
class Registry
{
public:
    static constexpr int kGrowBy = 16;

    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    ~Registry() { delete[] mRecords; }

    void add(const EmbeddedResource* record)
    {
        // Full, including the initial 0 of 0: the 17th add finds 16 of 16 used and moves the
        // pointers into an array of 32.
        if (mCount == mCapacity)
        {
            const int capacity = mCapacity + kGrowBy;
            const EmbeddedResource** records = new const EmbeddedResource*[capacity];
            for (int i = 0; i < mCount; ++i)
                records[i] = mRecords[i];
            delete[] mRecords;
            mRecords = records;
            mCapacity = capacity;
        }
        mRecords[mCount++] = record;
    }

    const EmbeddedResource* find(const char* name) const
    {
        for (int i = 0; i < mCount; ++i)
        {
            const EmbeddedResource* record = mRecords[i];
            if (record->mName != nullptr && strcasecmp(record->mName, name) == 0) return record;
        }
        return nullptr;
    }

    int count() const { return mCount; }

private:
    const EmbeddedResource** mRecords = nullptr;
    int mCapacity = 0;
    int mCount = 0;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void registerEmbeddedResource(const EmbeddedResource* record)
{
    if (record != nullptr) registry().add(record);
}

const uint8_t* findEmbeddedResource(const char* name, int64_t* size)
{
    if (name == nullptr) return nullptr;
    const EmbeddedResource* record = registry().find(name);
    if (record == nullptr) return nullptr;
    if (size != nullptr) *size = record->mSize;
    return record->mData;
}

int countEmbeddedResources()
{
    return registry().count();
}

} // namespace XP
