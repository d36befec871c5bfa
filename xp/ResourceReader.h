#pragma once
// Byte sources for the text readers: an abstract InputReader, a reader over
// one embedded resource, and a reader over caller-owned memory (used by tests
// and the fuzz targets).

#include <cstddef>
#include <cstdint>

namespace XP
{

// A resource's bytes. Registry bytes are never owned; mOwned marks bytes the
// holder allocated with new[] and frees itself.
class ResourceData
{
public:
    ResourceData() = default;
    ResourceData(const ResourceData&) = delete;
    ResourceData& operator=(const ResourceData&) = delete;
    ~ResourceData() { clear(); }

    // Frees owned bytes, clears the holder, then looks the name up in the
    // registry. Returns whether a resource with bytes was found.
    bool load(const char* name);
    void clear();

    const uint8_t* mData = nullptr;
    int64_t mSize = 0;
    bool mOwned = false;
};

class InputReader
{
public:
    virtual ~InputReader() = default;
    virtual bool isOpen() const = 0;
    // Copies up to count bytes; returns how many (0 at the end or when closed).
    virtual size_t read(void* buffer, size_t count) = 0;
};

class ResourceReader : public InputReader
{
public:
    ResourceReader() = default;
    explicit ResourceReader(const char* name) { open(name); }

    // Opens the named resource; a missing or empty resource leaves the reader
    // closed. Returns isOpen().
    bool open(const char* name);
    bool isOpen() const override { return mBegin != nullptr; }
    size_t read(void* buffer, size_t count) override;

private:
    ResourceData mResource;
    const uint8_t* mBegin = nullptr;
    const uint8_t* mEnd = nullptr;
    const uint8_t* mPos = nullptr;
};

// Reads bytes the caller keeps alive; open while it has at least one byte.
class MemoryReader : public InputReader
{
public:
    MemoryReader(const void* data, size_t size);

    bool isOpen() const override { return mBegin != nullptr; }
    size_t read(void* buffer, size_t count) override;

private:
    const uint8_t* mBegin = nullptr;
    const uint8_t* mEnd = nullptr;
    const uint8_t* mPos = nullptr;
};

} // namespace XP
