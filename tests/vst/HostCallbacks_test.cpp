// The messages the base classes send to the host: each leaves with the right opcode, index,
// value, pointer and float, carries the effect's own record, and brings the answer back.
#include "vst/ProbeEffect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using probe::HostCall;
using probe::ProbeEffect;
using probe::RecordingHost;

namespace
{

// Pairs one recording host with one effect whose host callback is that host, so a request made on
// the effect ends up in mHost.mCalls and gets mHost.mAnswer back. A test sets mAnswer before the
// call, since the callback reads it while the message is being sent, and then takes the record out
// with onlyCall().
class HostCallbacks : public ::testing::Test
{
protected:
    // The single message sent since the last look.
    HostCall onlyCall()
    {
        // A failed count is reported but does not stop the test, so the next line still has to
        // cope with an empty list. An empty HostCall has a null effect, which then fails the
        // record check as well.
        EXPECT_EQ(mHost.mCalls.size(), 1u);
        HostCall call = mHost.mCalls.empty() ? HostCall{} : mHost.mCalls.back();
        // Clearing here lets a test look again after a later call and still expect exactly one
        // message.
        mHost.mCalls.clear();
        EXPECT_EQ(call.effect, mEffect.getAeffect());
        return call;
    }

    // Declared before mEffect, so the host is built first and destroyed last, and the callback
    // finds it for the whole life of the effect.
    RecordingHost mHost;
    ProbeEffect mEffect{RecordingHost::callback};
};

struct MessageCase
{
    // Becomes the last part of the test's name through the suite's name generator, so it has to be
    // unique in the table and made of letters and digits.
    const char* name;
    // Bool answers are widened to 0 or 1 here. For methods that return nothing, the lambda returns
    // 0 itself.
    std::function<VstIntPtr(ProbeEffect&, char*)> send; // returns the answer as seen
    // The table gives plain numbers rather than enum names, so a shifted enum value would show up
    // as a failure.
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    bool ptrIsBuffer; // the message carries the caller's buffer
    VstIntPtr answer; // what the host replies
    // Differs from the answer where the base substitutes something: a master version of 0 is seen
    // as 1, a sample rate of 0 as the default 44100, and a block size of -1 as 1024.
    VstIntPtr seen;   // what the base returns for that reply
};

class HostMessage : public HostCallbacks, public ::testing::WithParamInterface<MessageCase>
{
};

// Runs once per table row. SizeWindow, for example, must arrive as opcode 15 with the width 550 in
// index and the height 425 in value, and the host's 1 must come back as true.
TEST_P(HostMessage, LeavesWithItsNumbers)
{
    const MessageCase& c = GetParam();
    mHost.mAnswer = c.answer;
    // Serves as the question for canHostDo, as the output for the name queries and as a bare
    // address for sendVstEventsToHost. The last works because the recording callback stores the
    // pointer and does not read through it.
    char buffer[64] = "canDoSomething";
    EXPECT_EQ(c.send(mEffect, buffer), c.seen);
    const HostCall call = onlyCall();
    EXPECT_EQ(call.opcode, c.opcode);
    EXPECT_EQ(call.index, c.index);
    EXPECT_EQ(call.value, c.value);
    if (c.ptrIsBuffer)
        EXPECT_EQ(call.ptr, buffer);
    else
        EXPECT_EQ(call.ptr, nullptr);
    // No message in the table uses the float. The two that do, automation and vendor-specific,
    // have their own tests below.
    EXPECT_EQ(call.opt, 0.0f);
}

// clang-format off
const MessageCase kMessages[] = {
    {"BeginEdit", [](ProbeEffect& e, char*) { return VstIntPtr(e.beginEdit(4)); }, 43, 4, 0, false, 1, 1},
    {"EndEdit", [](ProbeEffect& e, char*) { return VstIntPtr(e.endEdit(5)); }, 44, 5, 0, false, 1, 1},
    {"EndEditRefused", [](ProbeEffect& e, char*) { return VstIntPtr(e.endEdit(0)); }, 44, 0, 0, false, 0, 0},
    {"IoChanged", [](ProbeEffect& e, char*) { return VstIntPtr(e.ioChanged()); }, 13, 0, 0, false, 1, 1},
    {"UpdateDisplay", [](ProbeEffect& e, char*) { return VstIntPtr(e.updateDisplay()); }, 42, 0, 0, false, 1, 1},
    {"SizeWindow", [](ProbeEffect& e, char*) { return VstIntPtr(e.sizeWindow(550, 425)); }, 15, 550, 425, false, 1, 1},
    {"WantEvents", [](ProbeEffect& e, char*) { e.wantEvents(); return VstIntPtr(0); }, 6, 0, 1, false, 1, 0},
    {"GetTimeInfo", [](ProbeEffect& e, char*) { return reinterpret_cast<VstIntPtr>(e.getTimeInfo(kVstTempoValid)); }, 7, 0, kVstTempoValid, false, 0, 0},
    {"MasterVersion", [](ProbeEffect& e, char*) { return VstIntPtr(e.getMasterVersion()); }, 1, 0, 0, false, 2400, 2400},
    {"MasterVersionOfAnOldHost", [](ProbeEffect& e, char*) { return VstIntPtr(e.getMasterVersion()); }, 1, 0, 0, false, 0, 1},
    {"CurrentUniqueId", [](ProbeEffect& e, char*) { return VstIntPtr(e.getCurrentUniqueId()); }, 2, 0, 0, false, 0x1234, 0x1234},
    {"MasterIdle", [](ProbeEffect& e, char*) { e.masterIdle(); return VstIntPtr(0); }, 3, 0, 0, false, 0, 0},
    {"InputLatency", [](ProbeEffect& e, char*) { return VstIntPtr(e.getInputLatency()); }, 18, 0, 0, false, 64, 64},
    {"OutputLatency", [](ProbeEffect& e, char*) { return VstIntPtr(e.getOutputLatency()); }, 19, 0, 0, false, 65, 65},
    {"ProcessLevel", [](ProbeEffect& e, char*) { return VstIntPtr(e.getCurrentProcessLevel()); }, 23, 0, 0, false, kVstProcessLevelRealtime, kVstProcessLevelRealtime},
    {"AutomationState", [](ProbeEffect& e, char*) { return VstIntPtr(e.getAutomationState()); }, 24, 0, 0, false, kVstAutomationRead, kVstAutomationRead},
    {"HostVendorVersion", [](ProbeEffect& e, char*) { return VstIntPtr(e.getHostVendorVersion()); }, 34, 0, 0, false, 7, 7},
    {"HostLanguage", [](ProbeEffect& e, char*) { return VstIntPtr(e.getHostLanguage()); }, 38, 0, 0, false, 1, 1},
    {"HostVendorString", [](ProbeEffect& e, char* b) { return VstIntPtr(e.getHostVendorString(b)); }, 32, 0, 0, true, 1, 1},
    {"HostProductString", [](ProbeEffect& e, char* b) { return VstIntPtr(e.getHostProductString(b)); }, 33, 0, 0, true, 1, 1},
    {"CanHostDo", [](ProbeEffect& e, char* b) { return VstIntPtr(e.canHostDo(b)); }, 37, 0, 0, true, 1, 1},
    {"CanHostDoNot", [](ProbeEffect& e, char* b) { return VstIntPtr(e.canHostDo(b)); }, 37, 0, 0, true, 0, 0},
    {"SendEvents", [](ProbeEffect& e, char* b) { return VstIntPtr(e.sendVstEventsToHost(reinterpret_cast<VstEvents*>(b))); }, 8, 0, 0, true, 1, 1},
    {"SampleRate", [](ProbeEffect& e, char*) { return VstIntPtr(e.updateSampleRate()); }, 16, 0, 0, false, 48000, 48000},
    {"SampleRateUnknown", [](ProbeEffect& e, char*) { return VstIntPtr(e.updateSampleRate()); }, 16, 0, 0, false, 0, 44100},
    {"BlockSize", [](ProbeEffect& e, char*) { return VstIntPtr(e.updateBlockSize()); }, 17, 0, 0, false, 256, 256},
    {"BlockSizeUnknown", [](ProbeEffect& e, char*) { return VstIntPtr(e.updateBlockSize()); }, 17, 0, 0, false, -1, 1024},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Base, HostMessage, ::testing::ValuesIn(kMessages),
                         [](const ::testing::TestParamInfo<MessageCase>& entry)
                         { return std::string(entry.param.name); });

// The base hands the value to the effect's own setParameter, which the probe logs, and tells the
// host about it in opt, leaving value and ptr at zero. 0.25 is exact in binary, so both the text
// and the float can be compared for equality.
TEST_F(HostCallbacks, AutomatedParameterIsSetFirstThenReported)
{
    mEffect.setParameterAutomated(2, 0.25f);
    EXPECT_EQ(mEffect.mLog, std::vector<std::string>{"setParameter 2 0.25"});
    const HostCall call = onlyCall();
    EXPECT_EQ(call.opcode, audioMasterAutomate);
    EXPECT_EQ(call.index, 2);
    EXPECT_EQ(call.value, 0);
    EXPECT_EQ(call.ptr, nullptr);
    EXPECT_EQ(call.opt, 0.25f);
}

// The four arguments all differ, so two of them swapped on the way would be noticed, and 9 can
// only be the host's reply.
TEST_F(HostCallbacks, VendorSpecificPassesEverything)
{
    mHost.mAnswer = 9;
    int data = 0;
    EXPECT_EQ(mEffect.hostVendorSpecific(3, 4, &data, 0.5f), 9);
    const HostCall call = onlyCall();
    EXPECT_EQ(call.opcode, audioMasterVendorSpecific);
    EXPECT_EQ(call.index, 3);
    EXPECT_EQ(call.value, 4);
    EXPECT_EQ(call.ptr, &data);
    EXPECT_EQ(call.opt, 0.5f);
}

// mAnswer is shared by all opcodes, so it is changed before each request. The stored rate goes
// from the default to 96000 and stays there through the answer 0.
TEST_F(HostCallbacks, SampleAndBlockAnswersReplaceTheStoredValues)
{
    mHost.mAnswer = 96000;
    mEffect.updateSampleRate();
    EXPECT_EQ(mEffect.currentSampleRate(), 96000.0f);
    mHost.mAnswer = 0; // no answer keeps it
    mEffect.updateSampleRate();
    EXPECT_EQ(mEffect.currentSampleRate(), 96000.0f);
    mHost.mAnswer = 128;
    mEffect.updateBlockSize();
    EXPECT_EQ(mEffect.currentBlockSize(), 128);
}

TEST_F(HostCallbacks, HostNamesAreEmptyWhenTheHostHasNone)
{
    char text[kVstMaxVendorStrLen];
    // Filling the buffer first proves that the empty string is written by the call. It is repeated
    // below because the first query has already emptied the text.
    std::memset(text, 'x', sizeof(text));
    EXPECT_FALSE(mEffect.getHostVendorString(text));
    EXPECT_STREQ(text, "");
    std::memset(text, 'x', sizeof(text));
    EXPECT_FALSE(mEffect.getHostProductString(text));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(mEffect.getHostVendorString(nullptr));
}

TEST_F(HostCallbacks, ResumeAsksForMidiOnlyFromEffectsThatTakeIt)
{
    // mCanReceiveMidi is still false, so the probe's canDo answers -1 and no message may leave.
    mEffect.resume();
    EXPECT_TRUE(mHost.mCalls.empty());

    mEffect.mCanReceiveMidi = true;
    mEffect.resume();
    HostCall call = onlyCall();
    EXPECT_EQ(call.opcode, audioMasterWantMidi);
    EXPECT_EQ(call.value, 1);

    mEffect.mCanReceiveMidi = false;
    // With the flag off again, the second request can only come from the effect being a synth.
    mEffect.isSynth();
    mEffect.resume();
    call = onlyCall();
    EXPECT_EQ(call.opcode, audioMasterWantMidi);
}

// With a null callback there is nobody to ask, so yes/no questions give false and pointers null,
// while the sample rate and master version fall back to 44100 and 1.
TEST(HostCallbacksWithoutHost, AnswerZeroAndKeepDefaults)
{
    ProbeEffect effect(nullptr);
    char text[8] = "x";
    EXPECT_FALSE(effect.beginEdit(0));
    EXPECT_FALSE(effect.canHostDo("sizeWindow"));
    EXPECT_FALSE(effect.getHostProductString(text));
    EXPECT_STREQ(text, "");
    EXPECT_EQ(effect.updateSampleRate(), 44100.0);
    EXPECT_EQ(effect.getMasterVersion(), 1);
    EXPECT_EQ(effect.getTimeInfo(0), nullptr);
    effect.setParameterAutomated(1, 0.5f);
    // The parameter is still set although nobody can be told. The log holds just this entry, so
    // none of the queries above reached a logged override.
    EXPECT_EQ(effect.mLog, std::vector<std::string>{"setParameter 1 0.5"});
}

} // namespace
