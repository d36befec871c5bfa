// zindra install and zindra uninstall: the built module into the plug-in folder and out.
#include "tools/zindra/Commands.h"
#include "tools/zindra/Installer.h"
#include "tools/zindra/PluginHost.h"

#include <sys/stat.h>
#include <unistd.h>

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
    PluginHost host;
    if (!host.load(path, error)) return false;
    if (host.uniqueId() != kZindraId)
    {
        error = path + " is not the Zindra plug-in (it is " + host.effectName() + ")";
        return false;
    }
    return true;
}

// The CLAP module beside the VST module, when there is one (and out again).
int installClap(const std::string& vstModule)
{
    const std::string source = findClapModule(vstModule);
    if (source.empty()) return 0;
    std::string error;
    const std::string folder = clapInstallFolder(error);
    if (folder.empty()) return fail(error);
    const ModuleInstaller installer(folder, kClapFileName, "clap_entry");
    if (!installer.install(source, error)) return fail(error);
    std::printf("installed %s\n", installer.target().c_str());
    return 0;
}

int uninstallClap()
{
    std::string error;
    const std::string folder = clapInstallFolder(error);
    if (folder.empty()) return 0;
    const ModuleInstaller installer(folder, kClapFileName, "clap_entry");
    if (access(installer.target().c_str(), F_OK) != 0) return 0;
    if (!installer.uninstall(error)) return fail(error);
    std::printf("removed %s\n", installer.target().c_str());
    return 0;
}

} // namespace

int runInstall(const Options& options)
{
    std::string error;
    const std::string folder = installFolder(options.folder, error);
    if (folder.empty()) return fail(error);
    const std::string source = findPlugin(options, error);
    if (source.empty()) return fail(error);
    if (!isWorkingZindra(source, error)) return fail(error);
    const ModuleInstaller installer(folder);
    if (!installer.install(source, error)) return fail(error);
    std::printf("installed %s\n", installer.target().c_str());

    // The LV2 bundle beside it, when there is one to install.
    const std::string bundle = findBundle(source);
    if (!bundle.empty())
    {
        const std::string lv2Folder = lv2InstallFolder("", error);
        if (lv2Folder.empty()) return fail(error);
        const BundleInstaller bundleInstaller(lv2Folder);
        if (!bundleInstaller.install(bundle, error)) return fail(error);
        std::printf("installed %s\n", bundleInstaller.target().c_str());
    }
    return installClap(source);
}

int runUninstall(const Options& options)
{
    std::string error;
    const std::string folder = installFolder(options.folder, error);
    if (folder.empty()) return fail(error);
    const ModuleInstaller installer(folder);
    if (!installer.uninstall(error)) return fail(error);
    std::printf("removed %s\n", installer.target().c_str());

    // The LV2 bundle too, when one is there.
    const std::string lv2Folder = lv2InstallFolder("", error);
    if (!lv2Folder.empty())
    {
        const BundleInstaller bundleInstaller(lv2Folder);
        struct stat info
        {
        };
        if (lstat(bundleInstaller.target().c_str(), &info) == 0)
        {
            if (!bundleInstaller.uninstall(error)) return fail(error);
            std::printf("removed %s\n", bundleInstaller.target().c_str());
        }
    }
    return uninstallClap();
}

} // namespace ZindraTool
