#pragma once
// Named objects: the base of everything the skin, the presets or the host
// find by name (parameters, commands, published values, checks, resources,
// controls). Kinds are told apart by the address of a per-class type tag.

#include <cstddef>

namespace Kovra
{

// Root of the named-object hierarchy.
class Named
{
public:
    virtual ~Named() = default;
};

class KIdBase : public Named
{
public:
    static constexpr std::size_t kNameLength = 35;

    KIdBase() = default;
    explicit KIdBase(const char* name) { setName(name); }
    ~KIdBase() override = default;

    virtual const char* getName() const { return mName; }
    // Case-sensitive comparison of the first 35 characters.
    virtual bool isName(const char* text) const;
    // Each class answers a constant text whose address identifies the kind.
    virtual const char* getTypeName() const { return kTypeName; }
    // Copies at most 35 characters.
    virtual void setName(const char* text);
    // Identity of the tag pointer, not text equality.
    virtual bool isType(const char* tag) const { return getTypeName() == tag; }
    virtual bool isNameAndType(const char* text, const char* tag) const
    {
        return isName(text) && isType(tag);
    }

    static const char kTypeName[];

protected:
    char mName[kNameLength + 1] = {};
};

} // namespace Kovra
