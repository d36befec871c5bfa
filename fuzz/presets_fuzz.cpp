// Arbitrary text through the preset loader of a five-program bank whose
// parameters are those of the product (ids, kinds and ranges), and the same
// bytes as preset and bank chunks. Asserted besides the sanitizers' checks:
// names keep at most 24 characters, no NaN is ever stored, texts fit their
// buffers, and a bank chunk read back gives the same bytes.

#include "framework/ProgramBank.h"
#include "xp/ResourceReader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Kovra;

namespace
{

// The trap ends the process at once, so a failed check reaches the fuzzer as a crash, and unlike
// assert it stays active when NDEBUG is defined.
void require(bool condition)
{
    if (!condition) __builtin_trap();
}

// The default is given in plain units, not normalised. Callers pick step counts that divide the
// span evenly: CorThrsh has (600 - 5) / 119 = 5 and VibSpeed (10 - 0.1) / 99 = 0.1.
KEffectParameter* linear(const char* id, double min, double max, int steps, double def,
                         int decimals = 0)
{
    auto* p = new KRangeParam(id);
    p->mMin = min;
    p->mMax = max;
    p->mSteps = steps;
    p->setDecimals(decimals);
    p->setDefaultValue(def);
    return p;
}

KEffectParameter* logarithmic(const char* id, double def)
{
    auto* p = new KLogRangeParam(id);
    p->mMin = 40;
    p->mMax = 2000;
    p->setDefaultValue(def);
    return p;
}

KEffectParameter* onOff(const char* id, bool on)
{
    auto* p = new KSwitchParam(id);
    p->setDefaultNormalised(on ? 1.0 : 0.0);
    return p;
}

const PtrList<const KEffectParameter>& parameters()
{
    // Built on the first call and kept for the whole process, so the bank of each run is given the
    // same list.
    static PtrMgr<const KEffectParameter>* list = []
    {
        auto* l = new PtrMgr<const KEffectParameter>;
        l->add(logarithmic("MinFreq", 40));
        l->add(logarithmic("MaxFreq", 2000));
        l->add(linear("Gate", -80, -10, 70, -50));
        l->add(linear("Speed", 1, 20, 19, 4));
        l->add(linear("CorThrsh", 5, 600, 119, 100));
        l->add(linear("CorAmt", 0, 100, 100, 100));
        l->add(linear("CorAtk", 1, 300, 299, 150));
        l->add(linear("CorRel", 1, 300, 299, 150));
        const char* notes[] = {"Note00", "Note01", "Note02", "Note03", "Note04", "Note05",
                               "Note06", "Note07", "Note08", "Note09", "Note10", "Note11"};
        for (const char* note : notes)
            l->add(onOff(note, true));
        l->add(onOff("MidiMode", false));
        l->add(linear("BendAmt", 0, 200, 100, 0));
        l->add(linear("VibAmt", 0, 200, 100, 0));
        l->add(linear("VibSpeed", 0.1, 10, 99, 1, 1));
        l->add(linear("Calib", 430, 450, 20, 440));
        return l;
    }();
    return *list;
}

void checkBank(ProgramBank& bank)
{
    // The 16 spare bytes let a unit text that is too long fail the length check below instead of
    // being cut off by the buffer.
    char text[ProgramBank::kUnitTextSize + 16];
    for (int p = 0; p < bank.getNumPrograms(); ++p)
    {
        require(bank.getProgramName(p, text, sizeof(text)));
        require(std::strlen(text) <= size_t(ProgramBank::kMaxNameLength));
        for (int i = 0; i < bank.getNumParameters(); ++i)
        {
            require(!std::isnan(bank.getNormalised(p, i)));
            require(bank.getText(p, i, text, sizeof(text)));
            require(std::strlen(text) < size_t(ProgramBank::kTextSize));
            require(bank.getUnitText(p, i, text, sizeof(text)));
            require(std::strlen(text) < size_t(ProgramBank::kUnitTextSize));
        }
    }
    void* data = nullptr;
    const int size = bank.getChunk(&data, false, 0);
    require(size == bank.getDataSize() && data != nullptr);
    // Copied because setChunk and the second getChunk follow, and the comparison needs the bytes
    // as they were before both.
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(data),
                                     static_cast<uint8_t*>(data) + size);
    // Records lie back to back, so program 2 is checked at 2 * getRecordSize() + 24, the byte that
    // ends a name of the full 24 characters.
    for (int p = 0; p < bank.getNumPrograms(); ++p)
        require(saved[size_t(p) * size_t(bank.getRecordSize()) + 24] == 0);
    require(bank.setChunk(saved.data(), size, false, 0) == size);
    bank.getChunk(&data, false, 0);
    require(std::memcmp(data, saved.data(), saved.size()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ProgramBank bank;
    require(bank.initialise(5, &parameters()));

    XP::MemoryReader source(data, size);
    bank.loadPresets(source);
    checkBank(bank);

    // The same bytes as chunks: refused when short, read up to the kind's size.
    const int byteSize = size > 0x7fffffff ? 0x7fffffff : int(size);
    // The input's length picks the program, so 7 bytes go to program 7 % 5 = 2 and the index stays
    // within the five programs.
    const int taken = bank.setChunk(data, byteSize, true, int(size % 5));
    require(taken == 0 || taken == bank.getRecordSize());
    // Surplus bytes are ignored: the result is the record size however long the input is, and 0
    // when it is even one byte short.
    require(taken == (byteSize >= bank.getRecordSize() ? bank.getRecordSize() : 0));
    const int takenBank = bank.setChunk(data, byteSize, false, 0);
    require(takenBank == (byteSize >= bank.getDataSize() ? bank.getDataSize() : 0));
    // An input long enough for a record but not for the bank leaves the preset chunk's values in
    // place, so this pass covers either kind of chunk.
    checkBank(bank);
    return 0;
}
