#pragma once
// A value the effect publishes to display controls (meters, peak texts,
// waveform views): a name and the address of the value. Its type tag names
// the value's type, so a control bound to a double never reads a history.
// The effect owns the feature, never the value; the value lives as long as
// the effect. Which thread writes the value, and how a reader sees it whole,
// is the publishing effect's business.

#include "framework/KIdBase.h"

#include <cstdint>

namespace Kovra
{

class KHistory;

class KEffectFeature : public KIdBase
{
public:
    // Type tags: compare with isType(), by address.
    static const char kDoubleType[];
    static const char kInt32Type[];
    static const char kHistoryType[];

    KEffectFeature(const char* name, double* value) : KEffectFeature(name, value, kDoubleType) {}
    KEffectFeature(const char* name, int32_t* value) : KEffectFeature(name, value, kInt32Type) {}
    KEffectFeature(const char* name, KHistory* value) : KEffectFeature(name, value, kHistoryType) {}

    const char* getTypeName() const override { return mTypeTag; }

    // The value's address when the feature is of type `tag`, otherwise null.
    void* getValue(const char* tag) const { return isType(tag) ? mValue : nullptr; }

    void* mValue = nullptr;

private:
    KEffectFeature(const char* name, void* value, const char* tag)
        : KIdBase(name), mValue(value), mTypeTag(tag)
    {
    }

    const char* mTypeTag;
};

} // namespace Kovra
