#pragma once
// All programs of an effect: for each program a name (at most 24 characters)
// and one normalised value per parameter, plus the display texts of those
// values. The bank's records are also the host's state chunks.
//
// Chunk format (one record per program, records back to back, no header):
//   offset 0, 25 bytes   program name, zero-padded; byte 24 is always 0
//   offset 25 + 8 x i    parameter i: little-endian IEEE-754 double, unaligned
// A record of 25 parameters has 225 bytes; a bank of 10 such programs 2250.
//
// Threads. Nothing here takes a lock, allocates or makes a system call after
// initialise(), except the name writers noted below.
// - Values are std::atomic<double> slots (KParamSlot), one per program and
//   parameter, written with release and read with acquire stores and loads:
//   any thread may read or write them at any time.
// - Display texts are not stored: getText and getUnitText format them on
//   demand from one load of the slot, so a text always matches a value that
//   was stored and can never be seen half-written. refreshTexts() and
//   refreshText() therefore have nothing to do; they stay so callers can say
//   where texts are renewed.
// - Program names are kept in atomic words under a sequence counter: a reader
//   copies the words and retries when a writer was busy, so a name is never
//   read torn. Writers of names (setProgramName, copyProgram, setChunk,
//   loadPresets) wait for each other by spinning on the counter; none of them
//   belongs on the audio thread.
// - getChunk produces the bytes into memory the bank owns (one buffer for the
//   bank chunk, one for the preset chunk); the pointer stays valid until the
//   next getChunk of the same kind or the bank's destruction. getChunk calls
//   must not overlap each other (the host asks from one thread at a time).
//   setChunk reads the caller's bytes and stores them into the slots.
//
// Out-of-range indices (program, parameter, copy destination) change nothing
// and answer false, 0, a null slot or an empty text.

#include "framework/KEffectParameter.h"
#include "framework/PtrList.h"

#include <atomic>
#include <cstdint>

namespace XP
{
class InputReader;
}

namespace Kovra
{

class ProgramBank
{
public:
    static constexpr int kNameSize = 25;
    static constexpr int kMaxNameLength = kNameSize - 1;
    static constexpr int kTextSize = KEffectParameter::kDisplaySize;
    static constexpr int kUnitTextSize = KEffectParameter::kDisplayWithUnitSize;

    ProgramBank() = default;
    ProgramBank(const ProgramBank&) = delete;
    ProgramBank& operator=(const ProgramBank&) = delete;
    ~ProgramBank();

    // Sizes the bank for numPrograms programs of the parameters in the list
    // (not owned; it must outlive the bank and not change afterwards), names
    // every program "Defaults" and writes every parameter's default. Returns
    // false and leaves the bank empty when the counts are negative, the bank
    // would exceed 2^31 bytes, or a parameter's slot is not 8 bytes.
    bool initialise(int numPrograms, const PtrList<const KEffectParameter>* parameters);

    int getNumPrograms() const { return mNumPrograms; }
    int getNumParameters() const { return mNumParameters; }
    // Bytes of one record (the preset chunk) and of all records (the bank chunk).
    int getRecordSize() const { return mRecordSize; }
    int getDataSize() const { return mDataSize; }
    // Byte offset of parameter i's slot inside a record; -1 when out of range.
    int getOffset(int parameter) const;
    bool isProgram(int program) const { return program >= 0 && program < mNumPrograms; }
    bool isParameter(int parameter) const { return parameter >= 0 && parameter < mNumParameters; }

    const KEffectParameter* getParameter(int parameter) const;
    // First parameter whose identifier equals id ignoring case; -1 when none.
    int findParameter(const char* id) const;

    // Values. getSlot gives the storage the parameter operations take.
    KParamSlot* getSlot(int program, int parameter);
    const KParamSlot* getSlot(int program, int parameter) const;
    double getNormalised(int program, int parameter) const;
    double getValue(int program, int parameter) const;
    bool setNormalised(int program, int parameter, double normalised);
    bool setFromText(int program, int parameter, const char* text);

    // Display texts of (program, parameter) without and with unit, formatted
    // into text (at most size bytes, at most kTextSize / kUnitTextSize).
    // Returns false and gives an empty text for a bad index.
    bool getText(int program, int parameter, char* text, int size) const;
    bool getUnitText(int program, int parameter, char* text, int size) const;
    void refreshTexts() {}
    void refreshText(int /*program*/, int /*parameter*/) {}

    // Program names. getProgramName copies at most 24 characters and always
    // terminates (size >= 1); a bad index gives an empty text and false.
    // setProgramName keeps the first 24 characters; a null or empty name or a
    // bad index changes nothing and answers false.
    bool getProgramName(int program, char* text, int size) const;
    bool setProgramName(int program, const char* name);

    // Copies name and values of source over destination; false for a bad index.
    bool copyProgram(int source, int destination);

    // The bank chunk (isPreset false: all records) or one program's record
    // (isPreset true), produced into bank-owned memory; *data points at it.
    // Returns its size, or 0 with *data null for a bad program or empty bank.
    int getChunk(void** data, bool isPreset, int program);
    // Takes a chunk of the same kinds. A chunk shorter than its kind, null
    // data or a bad program is refused: nothing changes and the result is 0.
    // A longer one is read up to its kind's size. Returns the bytes taken.
    // Names are read up to their first zero byte, at most 24 characters; a
    // NaN value leaves that slot as it was.
    int setChunk(const void* data, int byteSize, bool isPreset, int program);

    // Reads the preset text format into the bank:
    //   PRESET name                 starts the next preset (numbered from 0;
    //                               preset n fills program n and names it)
    //   SETSTR identifier value     sets one value of the current preset with
    //                               the parameter's setFromText
    // Keywords ignore case and must be the first token; every other line,
    // a line with too few tokens, an unknown identifier, and SETSTR lines
    // before the first PRESET or of a preset beyond the last program are
    // ignored. Only values and names are stored: nobody is notified.
    void loadPresets(XP::InputReader& source);
    // The same over a named embedded resource; false when it does not exist
    // (then nothing changes).
    bool loadPresets(const char* resourceName);

private:
    // A program name: 32 bytes in four atomic words, guarded by a sequence
    // counter that is odd while a writer is busy.
    struct NameSlot
    {
        std::atomic<uint32_t> mSequence{0};
        std::atomic<uint64_t> mWords[4] = {};
    };

    void release();
    void writeName(int program, const char* name, int maxLength);
    void readName(int program, char* name) const;
    void writeRecord(int program, uint8_t* record) const;
    void readRecord(int program, const uint8_t* record);

    int32_t mNumPrograms = 0;
    const PtrList<const KEffectParameter>* mParameters = nullptr;
    int32_t mNumParameters = 0;
    int32_t mNumTexts = 0;
    KParamSlot* mValues = nullptr; // mNumTexts slots, program 0 first
    NameSlot* mNames = nullptr;    // mNumPrograms names
    int32_t mRecordSize = 0;
    int32_t mDataSize = 0;
    int32_t* mOffsets = nullptr;     // mNumParameters offsets
    uint8_t* mBankChunk = nullptr;   // mDataSize bytes
    uint8_t* mPresetChunk = nullptr; // mRecordSize bytes
};

} // namespace Kovra
