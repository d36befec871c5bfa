#include "ControlTestSupport.h"
#include "controls/KUrl.h"
#include "skin/KControlPlacement.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace ControlTest;

namespace
{

namespace fs = std::filesystem;

// A fake opener in a directory of its own. It appends "#<argument count>"
// and then each argument in brackets, one per line, to <dir>/calls; the
// waiting kind first waits (up to ten seconds) for <dir>/go to exist.
class FakeOpener
{
public:
    explicit FakeOpener(bool waitForGo = false)
    {
        char pattern[] = "/tmp/zindra-links-XXXXXX";
        const char* dir = mkdtemp(pattern);
        EXPECT_NE(dir, nullptr);
        mDir = dir != nullptr ? dir : "/tmp";
        mProgram = mDir / "opener";
        std::ofstream script(mProgram);
        script << "#!/bin/sh\n";
        if (waitForGo)
            script << "n=0\n"
                   << "while [ ! -e '" << (mDir / "go").string()
                   << "' ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n+1)); done\n";
        script << "{ printf '#%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } "
                  ">> '"
               << calls().string() << "'\n";
        script.close();
        fs::permissions(mProgram, fs::perms::owner_all);
    }
    ~FakeOpener() { fs::remove_all(mDir); }

    const char* program() const { return mProgram.c_str(); }
    fs::path calls() const { return mDir / "calls"; }
    fs::path file(const char* name) const { return mDir / name; }
    void go() const { std::ofstream(mDir / "go") << "go\n"; }

    // What the opener was called with; empty when it never ran.
    std::string recorded() const
    {
        std::ifstream in(calls());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    fs::path mDir;
    fs::path mProgram;
};

// No child of this process is left, running or finished.
bool noChildren()
{
    int status = 0;
    return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

KControlPlacement placementIn(ControlEditor& editor, ControlEffect& effect)
{
    KControlPlacement placement;
    placement.w = 50;
    placement.h = 20;
    placement.effect = &effect;
    placement.skin = &editor.skin();
    return placement;
}

} // namespace

TEST(Link, TheAddressIsTheOpenersOnlyArgumentAndNoShellReadsIt)
{
    ControlEffect effect;
    ControlEditor editor(effect, "");
    ASSERT_TRUE(editor.valid());
    FakeOpener opener;
    const std::string address = "https://zindra.example.org/a b;touch '" +
                                opener.file("shell-ran").string() + "' $(id) `id` \"q\" & | *";
    KUrl link(placementIn(editor, effect), address.c_str());
    link.getOpener().setProgram(opener.program());

    EXPECT_FALSE(link.onMouseUp(false, false, 5, 5)); // never takes the mouse
    ASSERT_TRUE(link.getOpener().waitIdle(10000));
    EXPECT_EQ(opener.recorded(), "#1\n[" + address + "]\n");
    EXPECT_FALSE(fs::exists(opener.file("shell-ran")));
    // The worker reaped the opener: no zombie is left.
    EXPECT_TRUE(noChildren());

    // Every release opens the address again.
    link.onMouseUp(false, false, 5, 5);
    ASSERT_TRUE(link.getOpener().waitIdle(10000));
    EXPECT_EQ(opener.recorded(), "#1\n[" + address + "]\n#1\n[" + address + "]\n");
    EXPECT_TRUE(noChildren());
}

TEST(Link, OnlyAReleaseOverTheLinkOpensIt)
{
    ControlEffect effect;
    ControlEditor editor(
        effect, "AddControl 2 0 0 50 20 KUrl \"https://zindra.example.org/\"\n"
                "AddControl 2 0 30 50 20 KUrl \"http://\"\n"
                "AddControl 2 0 60 50 20 KImgUrl strip \"--help-me-please\"\n"
                "AddControl 2 0 60 50 20 KImgUrl strip \"https://zindra.example.org/x\"\n");
    ASSERT_TRUE(editor.valid());
    ASSERT_EQ(editor.controlCount(), 4);
    FakeOpener opener;
    for (int i = 0; i < 4; ++i)
        editor.control<KUrl>(i).getOpener().setProgram(opener.program());
    editor.skin().setPage(2);
    editor.frame();
    EXPECT_EQ(editor.pixel(1, 61), stripColour(0));

    // A press shows no reaction and is not taken; released elsewhere it
    // opens nothing.
    editor.move(10, 10);
    EXPECT_EQ(editor.window().getCursor(), kCursorHand);
    editor.press(10, 10);
    EXPECT_EQ(editor.skin().getCapture(), -1);
    editor.move(150, 90);
    editor.release(150, 90);
    // Too short an address (7 characters) and one the opener would read as
    // an option open nothing.
    editor.press(10, 40);
    editor.release(10, 40);
    editor.press(10, 70);
    editor.release(10, 70);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(editor.control<KUrl>(i).getOpener().waitIdle(10000));
    EXPECT_EQ(opener.recorded(), "");

    editor.press(10, 10);
    editor.release(10, 10);
    ASSERT_TRUE(editor.control<KUrl>(0).getOpener().waitIdle(10000));
    EXPECT_EQ(opener.recorded(), "#1\n[https://zindra.example.org/]\n");
    EXPECT_TRUE(noChildren());
}

TEST(Link, TheEditorThreadDoesNotWaitForTheOpener)
{
    ControlEffect effect;
    ControlEditor editor(effect, "");
    ASSERT_TRUE(editor.valid());
    FakeOpener opener(true);
    KUrl link(placementIn(editor, effect), "https://zindra.example.org/");
    link.getOpener().setProgram(opener.program());

    link.onMouseUp(false, false, 0, 0);
    // The release is back while the opener still waits for its signal.
    EXPECT_FALSE(link.getOpener().isIdle());
    EXPECT_EQ(opener.recorded(), "");
    opener.go();
    ASSERT_TRUE(link.getOpener().waitIdle(15000));
    EXPECT_EQ(opener.recorded(), "#1\n[https://zindra.example.org/]\n");
    EXPECT_TRUE(noChildren());
}

TEST(Link, AnOpenerThatCannotStartOpensNothing)
{
    ControlEffect effect;
    ControlEditor editor(effect, "");
    ASSERT_TRUE(editor.valid());
    KUrl link(placementIn(editor, effect), "https://zindra.example.org/");
    link.getOpener().setProgram("/nonexistent/zindra-opener");
    link.onMouseUp(false, false, 0, 0);
    EXPECT_TRUE(link.getOpener().waitIdle(10000));
    EXPECT_TRUE(noChildren());
    link.getOpener().setProgram(nullptr);
    EXPECT_EQ(link.getOpener().getProgram(), "xdg-open");
}

TEST(Link, WhichAddressesMayBeOpened)
{
    const struct
    {
        std::string address;
        bool openable;
    } cases[] = {
        {"", false},
        {"http://", false}, // 7 characters
        {"http://x", true},
        {"https://zindra.example.org/" + std::string(2048 - 27, 'a'), true},
        {"https://zindra.example.org/" + std::string(2049 - 27, 'a'), false},
        {"-https://zindra.example.org/", false},
        {"https://zindra.example.org/\n--new-window", false},
        {"https://zindra.example.org/\x7f", false},
        {"https://zindra.example.org/\xc3\xa9t\xc3\xa9", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KUrlOpener::isOpenable(c.address.c_str()), c.openable)
            << c.address.size() << " " << c.address.substr(0, 40);
    EXPECT_FALSE(KUrlOpener::isOpenable(nullptr));
}

TEST(Link, DestroyingALinkDoesNotWaitForARunningOpener)
{
    ControlEffect effect;
    ControlEditor editor(effect, "");
    ASSERT_TRUE(editor.valid());
    FakeOpener opener(true);
    {
        KUrl link(placementIn(editor, effect), "https://zindra.example.org/");
        link.getOpener().setProgram(opener.program());
        link.onMouseUp(false, false, 0, 0);
    } // the opener still waits for its signal
    EXPECT_EQ(opener.recorded(), "");
    // The opener is no longer waited for; reap it here so no zombie stays
    // behind for the other tests.
    opener.go();
    int status = 0;
    EXPECT_GT(waitpid(-1, &status, 0), 0);
    EXPECT_EQ(opener.recorded(), "#1\n[https://zindra.example.org/]\n");
    EXPECT_TRUE(noChildren());
}
