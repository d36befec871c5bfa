/*
 * Holds the names and normalised values of a set of programs and turns them into byte records and
 * back. initialise() comes first: it fixes the record layout and allocates the values, names and
 * chunk buffers that the other methods use. Values sit in atomic slots and are mostly reached
 * through their parameter objects, while names go through a sequence counter because they span
 * several words. Chunks carry whole records, and preset text fills the programs in order, line by
 * line.
 */
#include "framework/ProgramBank.h"

#include "xp/ResourceReader.h"
#include "xp/TokenReader.h"

#include <bit>
#include <cstring>
#include <strings.h>
#include <thread>

namespace Kovra
{
namespace
{

constexpr int kSlotSize = KEffectParameter::kStorageSize;
constexpr char kDefaultName[] = "Defaults";

// Shifting the bits out, lowest byte first, gives the same order on every machine: 1.0 becomes six
// zero bytes, then F0 and 3F.
void encodeDouble(uint8_t* out, double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int k = 0; k < 8; ++k)
        out[k] = uint8_t(bits >> (8 * k));
}

double decodeDouble(const uint8_t* in)
{
    uint64_t bits = 0;
    // The byte is widened before the shift, because shifting a promoted int by 32 or more is
    // undefined.
    for (int k = 0; k < 8; ++k)
        bits |= uint64_t(in[k]) << (8 * k);
    return std::bit_cast<double>(bits);
}

} // namespace

ProgramBank::~ProgramBank()
{
    release();
}

// The parameter list belongs to the caller, so only the pointer is dropped. Chunk pointers handed
// out by getChunk() are dead after this.
void ProgramBank::release()
{
    delete[] mValues;
    delete[] mNames;
    delete[] mOffsets;
    delete[] mBankChunk;
    delete[] mPresetChunk;
    mValues = nullptr;
    mNames = nullptr;
    mOffsets = nullptr;
    mBankChunk = nullptr;
    mPresetChunk = nullptr;
    mNumPrograms = 0;
    mParameters = nullptr;
    mNumParameters = 0;
    mNumTexts = 0;
    mRecordSize = 0;
    mDataSize = 0;
}

// The old content goes first, so a refused call leaves an empty bank, not the previous one. The
// list is kept by pointer and must stay alive and unchanged while the bank uses it.
bool ProgramBank::initialise(int numPrograms, const PtrList<const KEffectParameter>* parameters)
{
    release();
    if (numPrograms < 0 || parameters == nullptr) return false;
    const int numParameters = parameters->count();
    int64_t recordSize = kNameSize;
    for (int i = 0; i < numParameters; ++i)
    {
        const KEffectParameter* parameter = parameters->get(i);
        // Offsets and chunk sizes assume slots of equal size, so one parameter with another size
        // refuses the whole list.
        if (parameter == nullptr || parameter->getStorageSize() != kSlotSize) return false;
        recordSize += kSlotSize;
    }
    const int64_t dataSize = recordSize * numPrograms;
    if (dataSize > INT32_MAX) return false;

    mNumPrograms = numPrograms;
    mParameters = parameters;
    mNumParameters = numParameters;
    // This 32-bit product cannot overflow, since each value accounts for 8 of the dataSize bytes
    // checked above.
    mNumTexts = numPrograms * numParameters;
    mRecordSize = int32_t(recordSize);
    mDataSize = int32_t(dataSize);
    mOffsets = new int32_t[size_t(numParameters)];
    for (int i = 0; i < numParameters; ++i)
        mOffsets[i] = kNameSize + kSlotSize * i;
    mValues = new KParamSlot[size_t(mNumTexts)];
    mNames = new NameSlot[size_t(numPrograms)];
    mBankChunk = new uint8_t[size_t(mDataSize)]();
    mPresetChunk = new uint8_t[size_t(mRecordSize)]();

    for (int p = 0; p < numPrograms; ++p)
    {
        writeName(p, kDefaultName, kMaxNameLength);
        for (int i = 0; i < numParameters; ++i)
            getParameter(i)->writeDefault(getSlot(p, i));
    }
    return true;
}

int ProgramBank::getOffset(int parameter) const
{
    return isParameter(parameter) ? mOffsets[parameter] : -1;
}

const KEffectParameter* ProgramBank::getParameter(int parameter) const
{
    return isParameter(parameter) ? mParameters->get(parameter) : nullptr;
}

// Ignores case, unlike KIdBase::isName(). When several parameters match, the first in list order
// wins.
int ProgramBank::findParameter(const char* id) const
{
    if (id == nullptr) return -1;
    for (int i = 0; i < mNumParameters; ++i)
        if (strcasecmp(mParameters->get(i)->getName(), id) == 0) return i;
    return -1;
}

KParamSlot* ProgramBank::getSlot(int program, int parameter)
{
    if (!isProgram(program) || !isParameter(parameter)) return nullptr;
    // Values lie program by program: with 10 parameters, parameter 3 of program 2 is mValues[23].
    return &mValues[size_t(program) * size_t(mNumParameters) + size_t(parameter)];
}

const KParamSlot* ProgramBank::getSlot(int program, int parameter) const
{
    // Casting const away does no harm here, because the other overload only computes an address.
    return const_cast<ProgramBank*>(this)->getSlot(program, parameter);
}

double ProgramBank::getNormalised(int program, int parameter) const
{
    const KParamSlot* slot = getSlot(program, parameter);
    return slot != nullptr ? getParameter(parameter)->getNormalised(slot) : 0.0;
}

double ProgramBank::getValue(int program, int parameter) const
{
    const KParamSlot* slot = getSlot(program, parameter);
    return slot != nullptr ? getParameter(parameter)->getValue(slot) : 0.0;
}

// True means that the slot exists: a NaN is also answered with true although the slot keeps its
// old value.
bool ProgramBank::setNormalised(int program, int parameter, double normalised)
{
    KParamSlot* slot = getSlot(program, parameter);
    if (slot == nullptr) return false;
    getParameter(parameter)->setNormalised(slot, normalised);
    return true;
}

// True means that the text was passed on, not that it held a usable number.
bool ProgramBank::setFromText(int program, int parameter, const char* text)
{
    KParamSlot* slot = getSlot(program, parameter);
    if (slot == nullptr || text == nullptr) return false;
    getParameter(parameter)->setFromText(slot, text);
    return true;
}

bool ProgramBank::getText(int program, int parameter, char* text, int size) const
{
    if (text == nullptr || size < 1) return false;
    // Emptied before the index checks, so a refused program or parameter leaves an empty text in
    // the caller's buffer.
    text[0] = '\0';
    const KParamSlot* slot = getSlot(program, parameter);
    if (slot == nullptr) return false;
    getParameter(parameter)->getDisplay(text, size < kTextSize ? size : kTextSize, slot);
    return true;
}

bool ProgramBank::getUnitText(int program, int parameter, char* text, int size) const
{
    if (text == nullptr || size < 1) return false;
    text[0] = '\0';
    const KParamSlot* slot = getSlot(program, parameter);
    if (slot == nullptr) return false;
    getParameter(parameter)->getDisplayWithUnit(text, size < kUnitTextSize ? size : kUnitTextSize,
                                                slot);
    return true;
}

// Sequence counter protocol: a writer makes the counter odd (waiting while
// another writer holds it odd), stores the words, and makes it even again;
// a reader copies the words between two equal even readings of the counter.
void ProgramBank::writeName(int program, const char* name, int maxLength)
{
    // The zero padding fills all four words, so a short name also wipes out the tail of a longer
    // one before it.
    char bytes[sizeof(NameSlot::mWords)] = {};
    for (int k = 0; k < maxLength && k < kMaxNameLength && name[k] != '\0'; ++k)
        bytes[k] = name[k];
    uint64_t words[4];
    std::memcpy(words, bytes, sizeof(words));

    NameSlot& slot = mNames[program];
    uint32_t sequence = slot.mSequence.load(std::memory_order_relaxed);
    // The odd counter acts as a lock between writers of one name. A failed exchange reloads
    // sequence, so each round tests the current counter again; this also covers the spurious
    // failures the weak form allows.
    for (;;)
    {
        if (sequence & 1u)
        {
            std::this_thread::yield();
            sequence = slot.mSequence.load(std::memory_order_relaxed);
            continue;
        }
        if (slot.mSequence.compare_exchange_weak(sequence, sequence + 1, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
            break;
    }
    // Release stores: a reader that sees any new word also sees the odd counter.
    for (int w = 0; w < 4; ++w)
        slot.mWords[w].store(words[w], std::memory_order_release);
    // From 6 the counter goes to 7 during the write and 8 after it, so a reader that started at 6
    // notices the change and copies again.
    slot.mSequence.store(sequence + 2, std::memory_order_release);
}

// The caller's array must hold all four words, 32 bytes, not just the characters of the name. The
// call waits for as long as a writer keeps the counter odd.
void ProgramBank::readName(int program, char* name) const
{
    const NameSlot& slot = mNames[program];
    uint64_t words[4];
    for (;;)
    {
        const uint32_t before = slot.mSequence.load(std::memory_order_acquire);
        if (before & 1u)
        {
            std::this_thread::yield();
            continue;
        }
        // Acquire loads keep the second reading of the counter after them.
        for (int w = 0; w < 4; ++w)
            words[w] = slot.mWords[w].load(std::memory_order_acquire);
        // A changed counter means a writer came in between, so the words may mix two names and are
        // thrown away.
        if (slot.mSequence.load(std::memory_order_relaxed) == before) break;
    }
    std::memcpy(name, words, sizeof(words));
    name[kMaxNameLength] = '\0';
}

bool ProgramBank::getProgramName(int program, char* text, int size) const
{
    if (text == nullptr || size < 1) return false;
    text[0] = '\0';
    if (!isProgram(program)) return false;
    char name[sizeof(NameSlot::mWords)];
    readName(program, name);
    const size_t length = std::strlen(name);
    // One byte is kept for the terminator: with size 5, "Defaults" comes out as "Defa".
    const size_t n = length < size_t(size - 1) ? length : size_t(size - 1);
    std::memcpy(text, name, n);
    text[n] = '\0';
    return true;
}

// Empty names are refused here and skipped by loadPresets(), but a chunk can still bring one in
// through readRecord().
bool ProgramBank::setProgramName(int program, const char* name)
{
    if (!isProgram(program) || name == nullptr || name[0] == '\0') return false;
    writeName(program, name, kMaxNameLength);
    return true;
}

bool ProgramBank::copyProgram(int source, int destination)
{
    if (!isProgram(source) || !isProgram(destination)) return false;
    if (source == destination) return true;
    // The name passes through a local copy, so the counters of the two programs are never held at
    // the same time.
    char name[sizeof(NameSlot::mWords)];
    readName(source, name);
    writeName(destination, name, kMaxNameLength);
    // Values are copied one by one and without conversion. Each is whole, but a change to the
    // source during the loop may reach only some of them.
    for (int i = 0; i < mNumParameters; ++i)
        getSlot(destination, i)
            ->store(getSlot(source, i)->load(std::memory_order_acquire), std::memory_order_release);
    return true;
}

// Slots are saved as stored, without the host clamp, so a stored 1.5 is still 1.5 after reloading.
void ProgramBank::writeRecord(int program, uint8_t* record) const
{
    char name[sizeof(NameSlot::mWords)];
    readName(program, name);
    std::memcpy(record, name, kNameSize); // byte 24 is the name's terminator
    for (int i = 0; i < mNumParameters; ++i)
        encodeDouble(record + mOffsets[i], getSlot(program, i)->load(std::memory_order_acquire));
}

void ProgramBank::readRecord(int program, const uint8_t* record)
{
    // The name field is read only up to its first zero byte and never beyond
    // its 24 characters, whatever the chunk holds.
    writeName(program, reinterpret_cast<const char*>(record), kMaxNameLength);
    // setNormalised() ignores NaN, so a NaN in the chunk leaves that parameter at its earlier
    // value. The caller must have checked that a full record is present.
    for (int i = 0; i < mNumParameters; ++i)
        getParameter(i)->setNormalised(getSlot(program, i), decodeDouble(record + mOffsets[i]));
}

// The returned memory stays the bank's own and is overwritten by the next request of the same
// kind. Presets and banks have separate buffers, so saving one preset does not disturb a bank
// chunk handed out earlier.
int ProgramBank::getChunk(void** data, bool isPreset, int program)
{
    if (data == nullptr) return 0;
    *data = nullptr;
    if (isPreset)
    {
        if (!isProgram(program)) return 0;
        writeRecord(program, mPresetChunk);
        *data = mPresetChunk;
        return mRecordSize;
    }
    if (mNumPrograms == 0) return 0;
    for (int p = 0; p < mNumPrograms; ++p)
        writeRecord(p, mBankChunk + size_t(p) * size_t(mRecordSize));
    *data = mBankChunk;
    return mDataSize;
}

int ProgramBank::setChunk(const void* data, int byteSize, bool isPreset, int program)
{
    if (data == nullptr) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (isPreset)
    {
        // The size is checked before anything is written, so a short chunk changes nothing.
        // Surplus bytes at the end are ignored, and the result is the number of bytes used.
        if (!isProgram(program) || byteSize < mRecordSize) return 0;
        readRecord(program, bytes);
        return mRecordSize;
    }
    if (mNumPrograms == 0 || byteSize < mDataSize) return 0;
    for (int p = 0; p < mNumPrograms; ++p)
        readRecord(p, bytes + size_t(p) * size_t(mRecordSize));
    return mDataSize;
}

// Applies the lines on top of what the programs already hold: parameters a preset does not mention
// keep their values, and programs beyond the last preset stay as they were.
void ProgramBank::loadPresets(XP::InputReader& source)
{
    XP::TokenReader reader(source);
    // The preset being read: -1 before the first PRESET line; it stops
    // counting at mNumPrograms, where every later line is ignored.
    int preset = -1;
    while (reader.readLine())
    {
        if (reader.getNumTokens() >= 2 && reader.isToken(0, "PRESET"))
        {
            if (preset < mNumPrograms) ++preset;
            const char* name = reader.getToken(1);
            // A preset with an empty name still takes its place in the count, so its settings go
            // to that program under the name it already had.
            if (isProgram(preset) && name[0] != '\0') writeName(preset, name, kMaxNameLength);
        }
        else if (reader.getNumTokens() >= 3 && reader.isToken(0, "SETSTR"))
        {
            const int parameter = findParameter(reader.getToken(1));
            // Settings with an unknown identifier are skipped without stopping the load.
            if (isProgram(preset) && parameter >= 0)
                getParameter(parameter)->setFromText(getSlot(preset, parameter),
                                                     reader.getToken(2));
        }
    }
}

bool ProgramBank::loadPresets(const char* resourceName)
{
    XP::ResourceReader reader(resourceName);
    // False reports only that the resource did not open; lines skipped while loading do not affect
    // the result.
    if (!reader.isOpen()) return false;
    loadPresets(reader);
    return true;
}

} // namespace Kovra
