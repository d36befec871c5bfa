// Host edit gestures of the product's editor (headless, the shipped skin)
// always end: a drag whose release never comes (the host closes the editor
// or the effect mid-drag, the page changes, another client takes the
// pointer) still sends its audioMasterEndEdit, and a control touched while
// its slot holds a value without a number reports a value inside 0 ... 1.

#include "editor/KEditorWindow.h"
#include "plugin/Zindra.h"
#include "plugin/ZindraSkinBuilder.h"
#include "skin/KEditor.h"
#include "skin/KEditorSkin.h"
#include "support/GestureHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace Kovra;

namespace
{

using ZindraTest::GestureHost;

// One effect on the heap (effClose deletes it) with its editor open.
struct Session
{
    GestureHost host;
    Zindra* effect = new Zindra(&GestureHost::callback);
    KEditor* editor = nullptr;

    Session()
    {
        effect->getAeffect()->user = &host;
        ZindraSkinBuilder builder(effect);
        editor = builder.buildEditor("ZindraSkin.txt");
        effect->setEditor(editor);
    }
    ~Session()
    {
        if (effect != nullptr) dispatch(effClose);
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0)
    {
        AEffect* record = effect->getAeffect();
        const VstIntPtr result = record->dispatcher(record, opcode, index, value, nullptr, 0.0f);
        if (opcode == effClose) effect = nullptr;
        return result;
    }

    // Presses the editor at (x, y) and drags upwards a little.
    void pressAndDrag(int x, int y)
    {
        editor->getWindow()->mouseDown(x, y, false, false);
        editor->getWindow()->mouseMove(x, y - 10, false, false);
    }

    // Begins minus ends per parameter in the host's log.
    int openGestures() const
    {
        int open = 0;
        for (const std::string& line : host.mLog)
        {
            if (line.rfind("begin ", 0) == 0) ++open;
            if (line.rfind("end ", 0) == 0) --open;
        }
        return open;
    }
};

} // namespace

TEST(ProductGestures, ADragWithoutItsReleaseStillEndsItsGesture)
{
    const struct
    {
        const char* what;
        void (*interrupt)(Session&);
    } cases[] = {
        {"editor closed", [](Session& s) { s.dispatch(effEditClose); }},
        {"effect closed with the editor open", [](Session& s) { s.dispatch(effClose); }},
        {"page switched", [](Session& s) { s.editor->getSkin()->setPage(2); }},
        {"pointer taken away", [](Session& s) { s.editor->getWindow()->pointerLost(); }},
    };
    // Where the shipped skin puts a dial (Gate) and a radio button (the
    // second MIDI-mode choice).
    const struct
    {
        const char* what;
        int x, y;
        const char* end;
    } controls[] = {
        {"gate dial", 440, 110, "end 2"},
        {"midi mode radio", 300, 202, "end 20"},
    };
    for (const auto& control : controls)
        for (const auto& c : cases)
        {
            Session s;
            ASSERT_TRUE(s.editor->openHeadless()) << c.what;
            s.pressAndDrag(control.x, control.y);
            ASSERT_EQ(s.openGestures(), 1) << control.what << ", " << c.what;
            c.interrupt(s);
            EXPECT_EQ(s.openGestures(), 0) << control.what << ", " << c.what;
            ASSERT_FALSE(s.host.mLog.empty());
            EXPECT_EQ(s.host.mLog.back(), control.end) << control.what << ", " << c.what;
            // The release that comes late starts nothing and ends nothing.
            if (s.effect != nullptr)
            {
                s.editor->getWindow()->mouseUp(0, 0, false, false);
                EXPECT_EQ(s.openGestures(), 0) << control.what << ", " << c.what;
            }
        }
}

TEST(ProductGestures, TouchingAControlOverAnInfinityReportsAValueInRange)
{
    Session s;
    // A preset chunk with +inf in the gate's slot.
    void* data = nullptr;
    AEffect* record = s.effect->getAeffect();
    const VstIntPtr size = record->dispatcher(record, effGetChunk, 1, 0, &data, 0.0f);
    ASSERT_EQ(size, 225);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    const double inf = std::numeric_limits<double>::infinity();
    std::memcpy(chunk.data() + 25 + 8 * ZindraParam::kGate, &inf, 8);
    ASSERT_EQ(record->dispatcher(record, effSetChunk, 1, size, chunk.data(), 0.0f), 225);

    ASSERT_TRUE(s.editor->openHeadless());
    s.pressAndDrag(440, 110); // the gate dial
    s.editor->getWindow()->mouseUp(0, 0, false, false);
    int reports = 0;
    for (const std::string& line : s.host.mLog)
    {
        float value = 0;
        if (std::sscanf(line.c_str(), "auto 2 %f", &value) != 1) continue;
        ++reports;
        EXPECT_TRUE(std::isfinite(value) && value >= 0.0f && value <= 1.0f) << line;
    }
    EXPECT_GE(reports, 2); // the press and the move
}
