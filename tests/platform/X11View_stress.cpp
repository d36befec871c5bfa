// The product's editor in an X window while the host's other threads work:
// an audio thread processing (each completed graph column asks for a frame)
// and an automation thread writing parameters (each change asks for one),
// while the GUI thread opens the editor, idles it about 30 times a second and
// closes it again, over and over. Run under ThreadSanitizer.

// GoogleTest first: Xlib's macros (None, Bool, Status) would rename its types.
#include <gtest/gtest.h>

#include "core/ZindraParameters.h"
#include "editor/KEditorWindow.h"
#include "editor/platform/KX11View.h"
#include "platform/X11TestHost.h"
#include "plugin/PluginEntry.h"
#include "skin/KEditor.h"
#include "support/QuietHost.h"
#include "vst/AEffect.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace Kovra;

namespace
{

constexpr int kBlock = 256;
constexpr float kRate = 44100.0f;

TEST(X11ViewThreads, OpenIdleCloseWhileProcessingAndAutomating)
{
    X11Test::Host& host = X11Test::Host::shared();
    if (!host.valid()) GTEST_SKIP() << "no X display with XTEST";
    X11Test::hostErrors() = 0;
    const Window parent = host.makeWindow(550, 425);

    AudioEffect* effect = createEffectInstance(&ZindraTest::quietHost<44100, kBlock>);
    auto* editor = static_cast<KEditor*>(effect->getEditor());
    ASSERT_NE(editor, nullptr);
    editor->getWindow()->setViewFactory(x11ViewFactory());
    AEffect* record = effect->getAeffect();
    auto dispatch =
        [record](VstInt32 opcode, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    { return record->dispatcher(record, opcode, 0, value, ptr, opt); };
    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, nullptr, kRate);
    dispatch(effSetBlockSize, kBlock);
    dispatch(effMainsChanged, 1);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            float in[kBlock], out0[kBlock], out1[kBlock];
            float* inputs[2] = {in, in};
            float* outputs[2] = {out0, out1};
            double phase = 0.0;
            while (!stop.load())
            {
                for (float& s : in)
                {
                    s = float(0.4 * std::sin(phase));
                    phase += 2.0 * M_PI * 196.0 / kRate;
                }
                record->processReplacing(record, inputs, outputs, kBlock);
            }
        });
    std::thread automation(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                record->setParameter(record, ZindraParam::kCorThrsh, float(i % 20) / 20.0f);
                record->setParameter(record, ZindraParam::kNote00 + i % 12, float(i % 2));
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });

    void* window = reinterpret_cast<void*>(uintptr_t(parent));
    int opened = 0;
    for (int cycle = 0; cycle < 12; ++cycle)
    {
        if (dispatch(effEditOpen, 0, window) == 1) ++opened;
        for (int i = 0; i < 8; ++i)
        {
            dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        dispatch(effEditClose);
    }
    stop.store(true);
    audio.join();
    automation.join();
    dispatch(effMainsChanged, 0);
    dispatch(effClose);

    EXPECT_EQ(opened, 12);
    EXPECT_TRUE(host.children(parent).empty());
    host.destroyWindows();
    EXPECT_EQ(X11Test::hostErrors(), 0);
}

} // namespace
