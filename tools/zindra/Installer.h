// Putting Zindra.so where hosts look for plug-ins, and taking it away again.
//
// The folder is the one given, else the first folder of $LXVST_PATH (the variable Linux
// hosts read for VST 2 plug-ins), else ~/.vst. The module is copied into a temporary file
// in that folder and renamed over Zindra.so, so a host scanning meanwhile sees the old
// module or the new one, never half of one. A file named Zindra.so that is not a Zindra
// module is never replaced or removed.
#pragma once

#include <string>

namespace ZindraTool
{

// The folder to install into or uninstall from; "" with a reason when none can be named.
std::string installFolder(const std::string& given, std::string& error);

// Whether `path` is a Zindra module: a shared object with the plug-in entry point that
// carries the embedded factory presets. Looks at the bytes only; nothing is loaded.
// `entryName` is the VST module's entry point, or clap_entry for the CLAP module.
bool isZindraModule(const std::string& path, const char* entryName = "VSTPluginMain");

class ModuleInstaller
{
public:
    static constexpr const char* kFileName = "Zindra.so";

    // The VST module, or another module file of ours (Zindra.clap with clap_entry).
    explicit ModuleInstaller(const std::string& folder, const char* fileName = kFileName,
                             const char* entryName = "VSTPluginMain");

    const std::string& target() const { return mTarget; }
    // Copies `source` to target(), creating the folder when needed. False with a reason.
    bool install(const std::string& source, std::string& error) const;
    // Removes target(). False with a reason, also when there is nothing to remove.
    bool uninstall(std::string& error) const;

private:
    bool makeFolder(std::string& error) const;
    // False with a reason when target() exists and may not be replaced or removed.
    bool targetIsOurs(std::string& error) const;

    std::string mFolder;
    std::string mTarget;
    const char* mFileName;
    const char* mEntryName;
};

// The LV2 bundle Zindra.lv2 beside the VST module: into the folder given, else the first
// folder of $LV2_PATH, else ~/.lv2. The bundle's files are copied into a fresh folder
// beside the target, which then takes the target's place by renames, so a host sees the
// old bundle or the new one. A Zindra.lv2 whose manifest does not name our plug-ins is
// never replaced or removed.
std::string lv2InstallFolder(const std::string& given, std::string& error);

// The bundle to install: $ZINDRA_LV2_BUNDLE, else Zindra.lv2 beside the zindra program or
// beside the VST module, else the build tree's; "" when none holds a manifest.
std::string findBundle(const std::string& modulePath);

class BundleInstaller
{
public:
    static constexpr const char* kFolderName = "Zindra.lv2";

    explicit BundleInstaller(const std::string& folder);

    const std::string& target() const { return mTarget; }
    bool install(const std::string& source, std::string& error) const;
    // False with a reason, also when there is nothing to remove.
    bool uninstall(std::string& error) const;
    // Whether `bundle` is a Zindra bundle: its manifest names our plug-ins.
    static bool isZindraBundle(const std::string& bundle);

private:
    std::string mFolder;
    std::string mTarget;
};

// The CLAP module Zindra.clap beside the VST module: into the first folder of $CLAP_PATH,
// else ~/.clap, with the same copy-and-rename as the VST module.
inline constexpr const char* kClapFileName = "Zindra.clap";
std::string clapInstallFolder(std::string& error);
// The CLAP module to install: $ZINDRA_CLAP_MODULE, else Zindra.clap beside the VST module
// or in the build tree beside its folder; "" when there is none.
std::string findClapModule(const std::string& vstModulePath);

} // namespace ZindraTool
