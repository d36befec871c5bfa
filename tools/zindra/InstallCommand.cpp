// zindra install and zindra uninstall: the built modules into the plug-in folders and out,
// one line per format: what was done, refused (and why) or skipped.
#include "tools/zindra/Commands.h"
#include "tools/zindra/Installer.h"
#include "tools/zindra/PluginFormat.h"
#include "tools/zindra/VstPluginHost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace ZindraTool
{

namespace
{

// "Zndr", the unique id every Zindra effect reports.
constexpr VstInt32 kZindraId = ('Z' << 24) | ('n' << 16) | ('d' << 8) | 'r';

// The module about to be installed must start as a Zindra effect: a host would load it, so
// we do too.
bool isWorkingZindra(const std::string& path, std::string& error)
{
    // Loading the module is the test itself: a file that cannot be loaded ends here with the
    // reason load() gave, and one that loads must still report the right unique id.
    VstPluginHost host;
    if (!host.load(path, error)) return false;
    if (host.uniqueId() != kZindraId)
    {
        error = path + " is not the Zindra plug-in (it is " + host.effectName() + ")";
        return false;
    }
    return true;
}

// What became of one format.
struct Outcome
{
    // Only Refused turns the exit status to 1; Skipped stands for a format with nothing to do and
    // leaves it at 0.
    enum Kind
    {
        Done,
        Refused,
        Skipped,
    } kind;
    std::string text; // the target, or the reason
};

// One line per format ("VST 2.4  installed PATH"); the exit status: 0 unless one was
// refused, and then one error line naming the first refusal.
int report(const char* done, const std::vector<std::pair<const char*, Outcome>>& outcomes)
{
    // Keeps the text of the first refusal alone; later ones are only counted, since each has its
    // own line on standard output already.
    std::string refused;
    int refusals = 0;
    for (const auto& [format, outcome] : outcomes)
    {
        const char* what = outcome.kind == Outcome::Done      ? done
                           : outcome.kind == Outcome::Refused ? "refused:"
                                                              : "skipped:";
        std::printf("%-8s %s %s\n", format, what, outcome.text.c_str());
        if (outcome.kind == Outcome::Refused && refusals++ == 0)
            refused = std::string(format) + ": " + outcome.text;
    }
    // Standard output goes out before the error line, so the two stay in order when both streams
    // end in one place.
    std::fflush(stdout);
    if (refusals == 0) return 0;
    // With one refusal the reason stands alone; two add "(and 1 more format)" and three add "(and
    // 2 more formats)".
    return fail(refused + (refusals > 1 ? " (and " + std::to_string(refusals - 1) +
                                              (refusals > 2 ? " more formats)" : " more format)")
                                        : ""));
}

// Runs `step`, which fills its first argument with the target path and, when it returns false, its
// second with the reason. Just one of the two reaches the Outcome, so a step may set the target
// before it knows whether the work succeeds.
Outcome attempt(const std::function<bool(std::string&, std::string&)>& step)
{
    std::string target, error;
    if (!step(target, error)) return {Outcome::Refused, error};
    return {Outcome::Done, target};
}

} // namespace

// The VST module is the one required piece: when it is not found or fails the load check, the run
// ends before a folder is created. After that each format is attempted on its own, and a refusal
// of one does not stop the next.
int runInstall(const Options& options)
{
    std::string error;
    // The VST module first; the LV2 bundle and the CLAP module are found beside it.
    Options vst = options;
    // Overrides whatever --format was given, in a copy because `options` is const.
    vst.format = "vst";
    const std::string source = findPlugin(vst, error);
    if (source.empty()) return fail(error);
    if (!isWorkingZindra(source, error)) return fail(error);

    std::vector<std::pair<const char*, Outcome>> outcomes;
    outcomes.emplace_back("VST 2.4", attempt(
                                         [&](std::string& target, std::string& why)
                                         {
                                             // The folder from the command line applies to the VST
                                             // module alone; the LV2 and CLAP steps below take
                                             // theirs from the environment.
                                             const std::string folder =
                                                 installFolder(options.folder, why);
                                             if (folder.empty()) return false;
                                             const ModuleInstaller installer(folder);
                                             target = installer.target();
                                             return installer.install(source, why);
                                         }));
    // The LV2 bundle and the CLAP module beside it, when there are any to install.
    const std::string bundle = findBundle(source);
    // A missing bundle is Skipped, not Refused, so installing the VST module alone still exits
    // with 0.
    if (bundle.empty())
        outcomes.emplace_back("LV2", Outcome{Outcome::Skipped, "no Zindra.lv2 beside " + source});
    else
        outcomes.emplace_back("LV2", attempt(
                                         [&](std::string& target, std::string& why)
                                         {
                                             const std::string folder = lv2InstallFolder("", why);
                                             if (folder.empty()) return false;
                                             const BundleInstaller installer(folder);
                                             target = installer.target();
                                             return installer.install(bundle, why);
                                         }));
    const std::string clap = findClapModule(source);
    if (clap.empty())
        outcomes.emplace_back("CLAP", Outcome{Outcome::Skipped, "no Zindra.clap beside " + source});
    else
        outcomes.emplace_back("CLAP", attempt(
                                          [&](std::string& target, std::string& why)
                                          {
                                              const std::string folder = clapInstallFolder(why);
                                              if (folder.empty()) return false;
                                              const ModuleInstaller installer(folder, kClapFileName,
                                                                              "clap_entry");
                                              target = installer.target();
                                              return installer.install(clap, why);
                                          }));
    return report("installed", outcomes);
}

// Only an unknown VST folder ends the run early; an unknown LV2 or CLAP folder costs just that
// format.
int runUninstall(const Options& options)
{
    // Each format's file, when one is there; a format with none is skipped.
    const auto present = [](const std::string& path)
    {
        struct stat info
        {
        };
        // lstat looks at the entry itself, so a link whose file is gone still counts as present.
        return lstat(path.c_str(), &info) == 0;
    };
    std::vector<std::pair<const char*, Outcome>> outcomes;
    std::string error;
    const std::string vstFolder = installFolder(options.folder, error);
    if (vstFolder.empty()) return fail(error);
    const ModuleInstaller vst(vstFolder);
    const std::string lv2Folder = lv2InstallFolder("", error);
    const std::string clapFolder = clapInstallFolder(error);
    struct Step
    {
        const char* format;
        std::string folder;
        std::string target;
        std::function<bool(std::string&)> remove;
    };
    // Built even with an empty folder, where the target would lie in the root; the loop's folder
    // test keeps such a step from running. Both objects and `vst` must outlive `steps`, whose
    // lambdas hold references to them.
    const BundleInstaller bundle(lv2Folder);
    const ModuleInstaller clap(clapFolder, kClapFileName, "clap_entry");
    const Step steps[] = {
        {"VST 2.4", vstFolder, vst.target(), [&](std::string& why) { return vst.uninstall(why); }},
        {"LV2", lv2Folder, bundle.target(),
         [&](std::string& why) { return bundle.uninstall(why); }},
        {"CLAP", clapFolder, clap.target(), [&](std::string& why) { return clap.uninstall(why); }},
    };
    bool any = false;
    for (const Step& step : steps)
    {
        if (step.folder.empty() || !present(step.target))
        {
            outcomes.emplace_back(
                step.format, Outcome{Outcome::Skipped,
                                     "none in " + (step.folder.empty() ? std::string("(no folder)")
                                                                       : step.folder)});
            continue;
        }
        // Set before the removal is tried, so a format that is found but refused goes to report()
        // with its reason and not to the "nothing to remove" message below.
        any = true;
        std::string why;
        outcomes.emplace_back(step.format, step.remove(why) ? Outcome{Outcome::Done, step.target}
                                                            : Outcome{Outcome::Refused, why});
    }
    if (!any)
        return fail("no Zindra.so in " + vstFolder +
                    ", nor Zindra.lv2 or Zindra.clap in "
                    "their folders: nothing to remove");
    return report("removed", outcomes);
}

} // namespace ZindraTool
