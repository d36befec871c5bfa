// zindra install and uninstall end to end, under a temporary HOME: which folders they pick
// for the VST module and the LV2 bundle, the copies themselves, and the files they refuse
// to replace or remove. Also the build's own install rule with a prefix and with DESTDIR.
#include "tools/CommandRun.h"
#include "tools/zindra/Installer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using command::Folder;
using command::slurp;

// Sorted because readdir gives entries in no fixed order, and the tests compare the result with
// whole vectors. A folder that cannot be opened gives an empty list, the same as an empty folder,
// so an empty result alone does not prove that the folder exists.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") out.push_back(name);
        }
        closedir(dir);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// lstat looks at the entry itself and does not follow a symbolic link, so even a dangling link
// counts as existing. A removal check therefore passes only once the name itself is gone.
bool exists(const std::string& path)
{
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0;
}

class Install : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // build paths from an empty scratch folder.
        ASSERT_FALSE(mRoot.path().empty());
        mkdir(mRoot.path("home").c_str(), 0755);
        mkdir(mRoot.path("logs").c_str(), 0755);
        mModule = slurp(ZINDRA_PLUGIN_MODULE);
        // Guards the comparisons that follow: with an empty or cut-off read, checking an installed
        // file against mModule would prove little.
        ASSERT_GT(mModule.size(), 100000u);
    }

    // The command with HOME in the scratch folder and LXVST_PATH unset unless `environment`
    // says otherwise; ROOT in arguments and settings stands for the scratch folder.
    command::Run zindra(std::vector<std::string> args, std::vector<std::string> environment = {})
    {
        // Replaces every ROOT, searching again from the start after each replacement.
        // "LXVST_PATH=ROOT/first:ROOT/second" takes two rounds. The loop ends only when no ROOT is
        // left, so the scratch path must not contain that word itself.
        const auto expand = [&](std::string text)
        {
            for (size_t at; (at = text.find("ROOT")) != std::string::npos;)
                text.replace(at, 4, mRoot.path());
            return text;
        };
        for (std::string& arg : args)
            arg = expand(arg);
        // Clears the variables that could steer the command to folders or modules of the machine
        // running the tests. These entries come first, so that a setting added by a test comes
        // after the matching -u.
        std::vector<std::string> settings = {"-u LXVST_PATH", "-u ZINDRA_PLUGIN",
                                             "-u LV2_PATH",   "-u ZINDRA_LV2_BUNDLE",
                                             "-u CLAP_PATH",  "-u ZINDRA_CLAP_MODULE"};
        // HOME is given unless the test asks for "-u HOME" in exactly that spelling; in that case
        // no assignment is added that could bring the variable back.
        if (std::find(environment.begin(), environment.end(), "-u HOME") == environment.end())
            settings.push_back("HOME=" + mRoot.path("home"));
        for (const std::string& setting : environment)
            settings.push_back(expand(setting));
        // The logs go into a folder beside home, so they never show up in the listings that the
        // tests make of the install folders.
        return command::zindra(args, settings, mRoot.path("logs"));
    }

    // Names only the VST module; the sources of the LV2 bundle and the CLAP module are left for
    // the command to find. The fixed words go in front, so a folder in `args` ends up last:
    // install --plugin MODULE ROOT/given/vst.
    command::Run install(std::vector<std::string> args = {},
                         std::vector<std::string> environment = {})
    {
        args.insert(args.begin(), {"install", "--plugin", ZINDRA_PLUGIN_MODULE});
        return zindra(args, environment);
    }

    // For failures that end with status 1. Exactly one newline means one complete line, and rfind
    // with position 0 matches only at the very start, so nothing may be printed to stderr before
    // the prefix. `reason` may stand anywhere in the text.
    void expectOneErrorLine(const command::Run& run, const std::string& reason)
    {
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("zindra: error: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }

    // The installed bundle holds exactly the built bundle's files.
    void expectBundle(const std::string& folder)
    {
        // Comparing the full name lists catches missing files as well as leftovers; the loop below
        // goes over the built names only and would not notice an extra file.
        EXPECT_EQ(namesIn(folder), namesIn(ZINDRA_LV2_BUNDLE)) << folder;
        for (const std::string& name : namesIn(ZINDRA_LV2_BUNDLE))
            EXPECT_EQ(slurp(folder + "/" + name),
                      slurp(std::string(ZINDRA_LV2_BUNDLE) + "/" + name))
                << name;
    }

    // The command's report: one line per format.
    static std::string lines(const std::string& done, const std::string& vst,
                             const std::string& lv2, const std::string& clap)
    {
        // The whole of stdout is compared with this, so the order of the formats, the padding
        // after each name and the final newline all count.
        return "VST 2.4  " + done + " " + vst + "\nLV2      " + done + " " + lv2 + "\nCLAP     " +
               done + " " + clap + "\n";
    }

    // GoogleTest builds a new fixture object for each test, so each one, including each parameter
    // case, starts with its own scratch folder.
    Folder mRoot;
    std::string mModule;
};

// Goes through one life cycle in order: first install, install over changed files, uninstall, and
// uninstall with nothing left. Each stage works on what the one before left on disk.
TEST_F(Install, CopiesIntoHomeVstAndRemovesAgain)
{
    const std::string target = mRoot.path("home/.vst/Zindra.so");
    const std::string bundle = mRoot.path("home/.lv2/Zindra.lv2");
    const std::string clap = mRoot.path("home/.clap/Zindra.clap");
    command::Run run = install();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, lines("installed", target, bundle, clap));
    expectBundle(bundle);
    EXPECT_EQ(slurp(clap), slurp(ZINDRA_CLAP_MODULE));
    EXPECT_EQ(slurp(target), mModule);
    struct stat info
    {
    };
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // Reading the file back would not show a lost mode, so the owner's execute bit is checked
    // separately.
    EXPECT_NE(info.st_mode & S_IXUSR, 0u) << "a module is an executable file";
    // Only the module: the temporary copy is gone.
    EXPECT_EQ(namesIn(mRoot.path("home/.vst")), std::vector<std::string>{"Zindra.so"});

    // Again, over an older Zindra: replaced.
    std::ofstream(target, std::ios::app) << "an older build";
    // Two kinds of difference: a changed file that must get its built content back, and below it a
    // file the built bundle does not have. Overwriting file by file would leave Old.ttl behind,
    // and expectBundle would then fail on the name lists.
    std::ofstream(bundle + "/presets.ttl", std::ios::app) << "# an older build";
    std::ofstream(bundle + "/Old.ttl") << "# an older build's file";
    run = install();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(slurp(target), mModule);
    expectBundle(bundle);
    // Only the bundle: the fresh and the old folders are gone.
    EXPECT_EQ(namesIn(mRoot.path("home/.lv2")), std::vector<std::string>{"Zindra.lv2"});

    // No folder and no --plugin are given, so uninstall has to arrive at the same three targets as
    // install by the default rule.
    run = zindra({"uninstall"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, lines("removed", target, bundle, clap));
    EXPECT_FALSE(exists(target));
    EXPECT_FALSE(exists(bundle));
    EXPECT_FALSE(exists(clap));
    EXPECT_TRUE(exists(mRoot.path("home/.vst"))) << "the folder stays";

    // Removing nothing is an error with status 1, not a silent success. The expected text stops at
    // "nor" because the message goes on to further places.
    run = zindra({"uninstall"});
    expectOneErrorLine(run, "no Zindra.so in " + mRoot.path("home/.vst") + ", nor");
}

// One row of the folder table. The members with default values come last, so a row about the VST
// folder can stop after `folder` and still expect the LV2 and CLAP files under home.
struct FolderCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> args;         // after "install" or "uninstall"
    std::vector<std::string> environment;  // ROOT = the scratch folder
    const char* folder;                    // where the module goes, under ROOT
    const char* lv2Folder = "home/.lv2";   // where the bundle goes, under ROOT
    const char* clapFolder = "home/.clap"; // where Zindra.clap goes, under ROOT
};

// Joins the fixture's helpers with GetParam(), so that each table row runs as a test of its own.
class InstallFolder : public Install, public ::testing::WithParamInterface<FolderCase>
{
};

// Installs, checks all three targets, then uninstalls with the same arguments and settings. A row
// passes only if both commands settle on the same folders. For LXVST_PATH=ROOT/first:ROOT/second
// the module must be in ROOT/first both times.
TEST_P(InstallFolder, IsTheOneTheRuleNames)
{
    const FolderCase& c = GetParam();
    const std::string target = mRoot.path(c.folder) + "/Zindra.so";
    const std::string bundle = mRoot.path(c.lv2Folder) + "/Zindra.lv2";
    const std::string clap = mRoot.path(c.clapFolder) + "/Zindra.clap";
    command::Run run = install(c.args, c.environment);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(slurp(target), mModule);
    EXPECT_EQ(run.out, lines("installed", target, bundle, clap));
    expectBundle(bundle);
    EXPECT_EQ(slurp(clap), slurp(ZINDRA_CLAP_MODULE));

    // Built from the row's arguments alone: --plugin, which install() adds, is not accepted by
    // uninstall, as the UninstallWithAPlugin row shows.
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "uninstall");
    run = zindra(args, c.environment);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(exists(target));
    EXPECT_FALSE(exists(bundle));
    EXPECT_FALSE(exists(clap));
}

// clang-format off
const FolderCase kFolders[] = {
    {"HomeVstByDefault", {}, {}, "home/.vst"},
    {"FirstFolderOfLxvstPath", {}, {"LXVST_PATH=ROOT/first:ROOT/second"}, "first"},
    {"HomeWhenLxvstPathStartsEmpty", {}, {"LXVST_PATH=:ROOT/second"}, "home/.vst"},
    {"GivenFolderFirstWithItsParents", {"ROOT/given/vst"}, {"LXVST_PATH=ROOT/first"}, "given/vst"},
    {"BundleIntoTheFirstFolderOfLv2Path", {}, {"LV2_PATH=ROOT/lv2/a:ROOT/b"}, "home/.vst", "lv2/a"},
    {"BundleIntoHomeWhenLv2PathStartsEmpty", {}, {"LV2_PATH=:ROOT/b"}, "home/.vst", "home/.lv2"},
    {"ClapIntoTheFirstFolderOfClapPath", {}, {"CLAP_PATH=ROOT/clap/a:ROOT/b"}, "home/.vst", "home/.lv2", "clap/a"},
    {"ClapIntoHomeWhenClapPathStartsEmpty", {}, {"CLAP_PATH=:ROOT/b"}, "home/.vst", "home/.lv2", "home/.clap"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rule, InstallFolder, ::testing::ValuesIn(kFolders),
                         [](const ::testing::TestParamInfo<FolderCase>& entry)
                         { return std::string(entry.param.name); });

// One row of the refusal table: what lies at the target beforehand, the command to run, and the
// failure expected from it.
struct RefusalCase
{
    const char* name;
    // Put into ROOT/vst/Zindra.so first: "text", "marker" (another plug-in), "folder", or "".
    const char* existing;
    std::vector<std::string> args; // the whole command line; ROOT = the scratch folder
    std::vector<std::string> environment;
    // Text that must appear in stderr. A ROOT at its very beginning is replaced by the scratch
    // path; anywhere else it would be taken literally.
    const char* reason;
    // 1 when the command refuses or cannot do the work, 2 when the command line itself is wrong,
    // such as two folders for install.
    int status;
};

class InstallRefuses : public Install, public ::testing::WithParamInterface<RefusalCase>
{
};

// Prepares ROOT/vst, runs the row's command, then checks the message and that the folder looks as
// it did before. Since the folder always exists, a row with nothing in it also shows that a failed
// install leaves no partial file.
TEST_P(InstallRefuses, WithOneLineAndLeavesTheFolderAlone)
{
    const RefusalCase& c = GetParam();
    const std::string folder = mRoot.path("vst");
    const std::string target = folder + "/Zindra.so";
    mkdir(folder.c_str(), 0755);
    const std::string existing = c.existing;
    if (existing == "text")
        std::ofstream(target) << "somebody's notes";
    else if (existing == "marker")
        std::ofstream(target, std::ios::binary) << slurp(MARKER_PLUGIN);
    else if (existing == "folder")
        mkdir(target.c_str(), 0755);
    // Taken before the command runs, for the byte comparison afterwards. A folder has no bytes to
    // read, so that case is checked by its kind instead.
    const std::string before = existing == "folder" ? "" : slurp(target);

    // Calls zindra() and not install(), because the rows spell out the whole command, some with
    // another --plugin or none.
    const command::Run run = zindra(c.args, c.environment);
    std::string reason = c.reason;
    if (reason.rfind("ROOT", 0) == 0) reason.replace(0, 4, mRoot.path());
    // The strict check of a single line is made only for status 1; for a wrong command line, the
    // status and the reason are enough.
    if (c.status == 1)
        expectOneErrorLine(run, reason);
    else
    {
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    }
    // Nothing of the VST module is installed or removed.
    EXPECT_EQ(run.out.find("VST 2.4  installed"), std::string::npos) << run.out;
    // Only the VST lines are ruled out. A refusal for one format does not stop the others, so
    // stdout may still report LV2 or CLAP.
    EXPECT_EQ(run.out.find("VST 2.4  removed"), std::string::npos) << run.out;
    if (existing == "folder")
    {
        // The trailing "/." resolves only if the target is a directory, so a file put in the
        // folder's place would fail here although the name still exists.
        EXPECT_TRUE(exists(target + "/."));
    }
    else if (!existing.empty())
    {
        EXPECT_EQ(slurp(target), before);
    }
    // The listing must be exactly the prepared entry or nothing, which also catches a temporary
    // copy left beside the target.
    EXPECT_EQ(namesIn(folder), existing.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{"Zindra.so"});
    // A refused folder must not make the command fall back to the default one under home.
    EXPECT_FALSE(exists(mRoot.path("home/.vst")));
}

// clang-format off
const RefusalCase kRefusals[] = {
    {"ReplacingAForeignFile", "text", {"install", "--plugin", ZINDRA_PLUGIN_MODULE, "ROOT/vst"}, {}, "is not a Zindra module; left as it is", 1},
    {"ReplacingAnotherPlugin", "marker", {"install", "--plugin", ZINDRA_PLUGIN_MODULE, "ROOT/vst"}, {}, "is not a Zindra module", 1},
    {"ReplacingAFolder", "folder", {"install", "--plugin", ZINDRA_PLUGIN_MODULE, "ROOT/vst"}, {}, "is a folder", 1},
    {"RemovingAForeignFile", "text", {"uninstall", "ROOT/vst"}, {}, "is not a Zindra module; left as it is", 1},
    {"RemovingAnotherPlugin", "marker", {"uninstall"}, {"LXVST_PATH=ROOT/vst"}, "is not a Zindra module", 1},
    {"InstallingAnotherPlugin", "", {"install", "--plugin", MARKER_PLUGIN, "ROOT/vst"}, {}, "is not the Zindra plug-in (it is Marker)", 1},
    {"InstallingAMissingModule", "", {"install", "--plugin", "ROOT/none.so", "ROOT/vst"}, {}, "not found", 1},
    {"FolderIsAFile", "text", {"install", "--plugin", ZINDRA_PLUGIN_MODULE, "ROOT/vst/Zindra.so"}, {}, "ROOT/vst/Zindra.so is not a folder", 1},
    {"NoHomeNoLxvstPath", "", {"install", "--plugin", ZINDRA_PLUGIN_MODULE}, {"-u HOME"}, "neither LXVST_PATH nor HOME is set", 1},
    {"TwoFolders", "", {"install", "ROOT/vst", "ROOT/other"}, {}, "takes one folder at most", 2},
    {"UninstallWithAPlugin", "", {"uninstall", "--plugin", ZINDRA_PLUGIN_MODULE}, {}, "applies only to process, info, install and analyze", 2},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, InstallRefuses, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& entry)
                         { return std::string(entry.param.name); });

// A Zindra.lv2 that is not ours (a file, or a folder whose manifest names other plug-ins)
// is neither replaced nor removed; install and uninstall say so in one line.
TEST_F(Install, LeavesAForeignBundleAlone)
{
    const std::string folder = mRoot.path("lv2");
    const std::string bundle = folder + "/Zindra.lv2";
    mkdir(folder.c_str(), 0755);
    mkdir(bundle.c_str(), 0755);
    // The bundle has the expected folder name and a manifest, so only the manifest's content can
    // tell that it belongs to someone else.
    std::ofstream(bundle + "/manifest.ttl") << "<urn:somebody:else> a <urn:plugin> .";
    command::Run run = install({}, {"LV2_PATH=ROOT/lv2"});
    // The run counts as failed, with status 1 and one line on stderr, although two of the three
    // formats were installed.
    expectOneErrorLine(run, "LV2: " + bundle + " is not a Zindra bundle; left as it is");
    // The other formats go in all the same, each said on its line.
    EXPECT_EQ(run.out, "VST 2.4  installed " + mRoot.path("home/.vst/Zindra.so") +
                           "\nLV2      refused: " + bundle +
                           " is not a Zindra bundle; left as it is\nCLAP     installed " +
                           mRoot.path("home/.clap/Zindra.clap") + "\n");
    // The foreign bundle has gained no files, and the next check shows that no working folder is
    // left beside it.
    EXPECT_EQ(namesIn(bundle), std::vector<std::string>{"manifest.ttl"});
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"Zindra.lv2"});
    run = zindra({"uninstall"}, {"LV2_PATH=ROOT/lv2"});
    expectOneErrorLine(run, bundle + " is not a Zindra bundle; left as it is");
    EXPECT_EQ(namesIn(bundle), std::vector<std::string>{"manifest.ttl"});
}

// A Zindra.clap that is not ours is neither replaced nor removed; the command says so in
// one line.
TEST_F(Install, LeavesAForeignClapModuleAlone)
{
    const std::string folder = mRoot.path("clap");
    mkdir(folder.c_str(), 0755);
    std::ofstream(folder + "/Zindra.clap") << "somebody else's plug-in";
    // Only CLAP_PATH points at the foreign file; the VST module and the LV2 bundle go to home as
    // usual and draw no complaint, so stderr still has a single line.
    command::Run run = install({}, {"CLAP_PATH=ROOT/clap"});
    expectOneErrorLine(run, folder + "/Zindra.clap is not a Zindra module; left as it is");
    EXPECT_EQ(slurp(folder + "/Zindra.clap"), "somebody else's plug-in");
    run = zindra({"uninstall"}, {"CLAP_PATH=ROOT/clap"});
    expectOneErrorLine(run, folder + "/Zindra.clap is not a Zindra module; left as it is");
    EXPECT_EQ(slurp(folder + "/Zindra.clap"), "somebody else's plug-in");
}

// A copy of zindra outside the build tree finds the module where the install command and
// the packages put it, in the order hosts look: the path variable, the user's folder, the
// program's own prefix. The CLAP module by default, the VST one with --format vst.
TEST_F(Install, ACopiedProgramFindsTheInstalledModule)
{
    // The copy sits in a bin folder because the program's prefix is taken from where it lies:
    // prefix/bin/zindra leads to prefix/lib/vst and prefix/lib/clap.
    const std::string program = mRoot.path("prefix/bin/zindra");
    ASSERT_EQ(mkdir(mRoot.path("prefix").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(mRoot.path("prefix/bin").c_str(), 0755), 0);
    std::ofstream(program, std::ios::binary) << slurp(ZINDRA_COMMAND);
    // A file written through ofstream gets no execute permission, so the copy could not be started
    // without this.
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // Runs the copied program and returns the first line of its output. Stderr is joined to
    // stdout, so an error and a found module are read the same way. The exit status is not looked
    // at, since the first calls are meant to fail.
    const auto info = [&](const std::string& environment, const std::string& format = "vst")
    {
        const std::string line =
            "env -u LXVST_PATH -u VST_PATH -u CLAP_PATH -u ZINDRA_PLUGIN HOME=" +
            command::quoted(mRoot.path("home")) + " " + environment + " " +
            command::quoted(program) + " info --format " + format + " >" +
            command::quoted(mRoot.path("out")) + " 2>&1";
        std::system(line.c_str());
        const std::string out = slurp(mRoot.path("out"));
        return out.substr(0, out.find('\n'));
    };
    // None anywhere: the places looked at are named.
    EXPECT_EQ(info(""), "zindra: error: Zindra.so not found (looked for " +
                            mRoot.path("prefix/bin/Zindra.so") + ", " +
                            mRoot.path("home/.vst/Zindra.so") + ", " +
                            mRoot.path("prefix/lib/vst/Zindra.so") +
                            "); use --plugin PATH or set ZINDRA_PLUGIN");
    EXPECT_EQ(info("", "clap"),
              "zindra: error: Zindra.clap not found (looked for " +
                  mRoot.path("prefix/bin/Zindra.clap") + ", " +
                  mRoot.path("home/.clap/Zindra.clap") + ", " +
                  mRoot.path("prefix/lib/clap/Zindra.clap") +
                  "); build it (target ZindraClap), use --format vst for Zindra.so, or --plugin "
                  "PATH or ZINDRA_PLUGIN");
    // mkdir -p creates lib and clap in one go, where a plain mkdir call makes only the last folder
    // of a path.
    ASSERT_EQ(std::system(("mkdir -p " + command::quoted(mRoot.path("prefix/lib/clap"))).c_str()),
              0);
    std::ofstream(mRoot.path("prefix/lib/clap/Zindra.clap"), std::ios::binary)
        << slurp(ZINDRA_CLAP_MODULE);
    EXPECT_EQ(info("", "clap"), "plug-in     " + mRoot.path("prefix/lib/clap/Zindra.clap"));
    // Ordered from the weakest place to the strongest. Modules from earlier rounds stay on disk,
    // so each round shows that the new place wins over those before it. In the last round both
    // ROOT/first and ROOT/listed hold a module, and LXVST_PATH must beat VST_PATH. The third row
    // also starts its list with a folder that does not exist, which must be passed over.
    const struct
    {
        const char* folder; // under ROOT
        const char* environment;
    } places[] = {
        {"prefix/lib/vst", ""},
        {"home/.vst", ""},
        {"listed", "VST_PATH=ROOT/none:ROOT/listed"},
        {"first", "LXVST_PATH=ROOT/first VST_PATH=ROOT/listed"},
    };
    for (const auto& place : places)
    {
        const std::string folder = mRoot.path(place.folder);
        ASSERT_EQ(std::system(("mkdir -p " + command::quoted(folder)).c_str()), 0);
        std::ofstream(folder + "/Zindra.so", std::ios::binary) << mModule;
        std::string environment = place.environment;
        for (size_t at; (at = environment.find("ROOT")) != std::string::npos;)
            environment.replace(at, 4, mRoot.path());
        EXPECT_EQ(info(environment), "plug-in     " + folder + "/Zindra.so") << place.folder;
    }
}

// The build tree's install rule puts the module under <prefix>/lib/vst, or under
// ZINDRA_VST_DIR when the build sets one; DESTDIR goes in front of either.
TEST(CMakeInstall, HonoursPrefixAndDestdir)
{
    Folder root;
    // The macro is a string literal, and an empty one, whose first character is 0, means that the
    // build sets no folder of its own.
    const std::string folder = *ZINDRA_VST_DIR != 0 ? ZINDRA_VST_DIR : "lib/vst";
    // CMake does not put the prefix in front of an absolute destination, so the install below
    // would write outside the scratch folder. GTEST_SKIP returns from the test before that can
    // happen.
    if (folder[0] == '/')
        GTEST_SKIP() << "this build installs into " << folder << " whatever the prefix";
    // `environment` goes in front of the command as a shell assignment and may be empty. Returns
    // what std::system gives, 0 for success; each run overwrites the log, which is printed on
    // failure.
    const auto cmakeInstall = [&](const std::string& environment, const std::string& prefix)
    {
        const std::string line = environment + " " + command::quoted(CMAKE_COMMAND) +
                                 " --install " + command::quoted(ZINDRA_BINARY_DIR) + " --prefix " +
                                 command::quoted(prefix) + " >" +
                                 command::quoted(root.path("log")) + " 2>&1";
        return std::system(line.c_str());
    };

    // A stripped module: smaller than the build's, without debug data, still a Zindra
    // module with its entry point and factory presets.
    const auto expectStripped =
        [&](const std::string& installed, const std::string& built, const char* entry)
    {
        // Debug data in an ELF file sits in sections whose names are stored in the file, so a
        // plain search of the bytes for the name is enough.
        const std::string bytes = slurp(installed);
        EXPECT_LT(bytes.size(), slurp(built).size()) << installed;
        EXPECT_EQ(bytes.find(".debug_info"), std::string::npos) << installed;
        EXPECT_TRUE(ZindraTool::isZindraModule(installed, entry)) << installed;
    };

    ASSERT_EQ(cmakeInstall("", root.path("prefix")), 0) << slurp(root.path("log"));
    expectStripped(root.path("prefix/" + folder + "/Zindra.so"), ZINDRA_PLUGIN_MODULE,
                   "VSTPluginMain");
    // The LV2 bundle under <prefix>/lib/lv2, every file of it; its data files as built.
    for (const std::string& name : namesIn(ZINDRA_LV2_BUNDLE))
    {
        const std::string installed = root.path("prefix/lib/lv2/Zindra.lv2/" + name);
        const std::string built = std::string(ZINDRA_LV2_BUNDLE) + "/" + name;
        // The length test comes first so that size() - 4 cannot wrap around for a short name.
        // manifest.ttl must match byte for byte, while a file without that ending is taken as a
        // binary and must have shrunk.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ttl")
            EXPECT_EQ(slurp(installed), slurp(built)) << name;
        else
            EXPECT_LT(slurp(installed).size(), slurp(built).size()) << name;
    }
    // With a CLAP folder set by the build, the module would not be at this path, so the check
    // applies only to the default.
    if (*ZINDRA_CLAP_DIR == 0)
        expectStripped(root.path("prefix/lib/clap/Zindra.clap"), ZINDRA_CLAP_MODULE, "clap_entry");
    // The command in <prefix>/bin, stripped too, and finding the module under the prefix.
    EXPECT_LT(slurp(root.path("prefix/bin/zindra")).size(), slurp(ZINDRA_COMMAND).size());
    // The program looks for the module in lib/vst under its own prefix, so it can be expected to
    // find it only when the build installs there.
    if (folder == "lib/vst")
    {
        // With the path variables cleared and a HOME that does not exist, only the program's own
        // prefix is left to supply the module, not a copy installed on the machine.
        const std::string line =
            "env -u LXVST_PATH -u VST_PATH -u ZINDRA_PLUGIN HOME=/nonexistent " +
            command::quoted(root.path("prefix/bin/zindra")) + " info --format vst >" +
            command::quoted(root.path("info")) + " 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0) << slurp(root.path("info"));
        EXPECT_EQ(slurp(root.path("info"))
                      .rfind("plug-in     " + root.path("prefix/lib/vst/Zindra.so"), 0),
                  0u)
            << slurp(root.path("info"));
    }

    if (*ZINDRA_CLAP_DIR == 0)
    {
        // And the CLAP module, which it hosts by default.
        const std::string line = "env -u CLAP_PATH -u ZINDRA_PLUGIN HOME=/nonexistent " +
                                 command::quoted(root.path("prefix/bin/zindra")) + " info >" +
                                 command::quoted(root.path("info")) + " 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0) << slurp(root.path("info"));
        EXPECT_EQ(slurp(root.path("info"))
                      .rfind("plug-in     " + root.path("prefix/lib/clap/Zindra.clap"), 0),
                  0u)
            << slurp(root.path("info"));
    }

    // DESTDIR goes in front of the full path, so a prefix of /usr/local ends up in stage/usr/local
    // under the scratch folder and the real /usr/local is not written to.
    ASSERT_EQ(cmakeInstall("DESTDIR=" + command::quoted(root.path("stage")), "/usr/local"), 0)
        << slurp(root.path("log"));
    expectStripped(root.path("stage/usr/local/" + folder + "/Zindra.so"), ZINDRA_PLUGIN_MODULE,
                   "VSTPluginMain");
}

} // namespace
