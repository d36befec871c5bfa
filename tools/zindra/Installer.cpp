/*
 * Puts built plug-in modules and the LV2 bundle into the plug-in folders and takes them out again.
 * Free functions choose the folder and locate what to install; the two installer classes do the
 * file work. Both check the content under the target's name before they replace or delete it, so
 * something foreign there is left alone. New content is written in full beside the target and then
 * renamed into place, so a failed copy leaves the old version where it was.
 */
#include "tools/zindra/Installer.h"

#include "tools/zindra/AudioFile.h"
#include "tools/zindra/InterruptCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace ZindraTool
{

namespace
{

// What every Zindra module holds: the entry point's name in its symbol table and the name
// of the embedded preset file in its resource registrations.
const char* const kPresetResource = "ZindraPreset.txt";
const char kElfMagic[4] = {0x7F, 'E', 'L', 'F'};

// Reads errno, so it has to be called before another library call can change it.
std::string reason()
{
    return std::strerror(errno);
}

// A module is full of zero bytes, at which strstr would stop; memmem searches the whole length.
bool contains(const std::vector<char>& bytes, const char* text)
{
    return memmem(bytes.data(), bytes.size(), text, std::strlen(text)) != nullptr;
}

// Writes all of `bytes` to `fd`; false on a write error.
bool writeAll(int fd, const std::vector<char>& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        // write may take fewer bytes than asked: of 10 bytes it may take 4, and the next round
        // offers the 6 from offset 4.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A signal before anything was written is no error; the same piece is offered again. A
        // return of 0 counts as failure, or the loop could run forever.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readAll(const std::string& path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // In one read where the size is known (modules are megabytes; character by character
    // that took seconds in the sanitizer builds), else to the end as it comes.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size >= 0 && in)
    {
        bytes.resize(size_t(size));
        in.read(bytes.data(), size);
        // A short count means the file shrank or failed during the read, and half a module must
        // not pass as a whole one.
        return in.gcount() == size && !in.bad();
    }
    in.clear();
    in.seekg(0, std::ios::beg);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

} // namespace

// The command line wins, then the first entry of LXVST_PATH, then ~/.vst: "/a:/b" gives "/a",
// while ":/b" has an empty first entry and falls through to HOME.
std::string installFolder(const std::string& given, std::string& error)
{
    if (!given.empty()) return given;
    if (const char* path = std::getenv("LXVST_PATH"))
    {
        const std::string list = path;
        const std::string first = list.substr(0, list.find(':'));
        if (!first.empty()) return first;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == 0)
    {
        error = "no folder given, and neither LXVST_PATH nor HOME is set";
        return "";
    }
    return std::string(home) + "/.vst";
}

// Judges the file by its bytes, without loading it: the ELF magic, the entry point's name and the
// preset file's name must all be there. The size test comes first so that memcmp cannot read past
// a tiny file.
bool isZindraModule(const std::string& path, const char* entryName)
{
    std::vector<char> bytes;
    if (!readAll(path, bytes) || bytes.size() < sizeof(kElfMagic)) return false;
    return std::memcmp(bytes.data(), kElfMagic, sizeof(kElfMagic)) == 0 &&
           contains(bytes, entryName) && contains(bytes, kPresetResource);
}

ModuleInstaller::ModuleInstaller(const std::string& folder, const char* fileName,
                                 const char* entryName)
    : mFolder(folder), mTarget(folder + "/" + fileName), mFileName(fileName), mEntryName(entryName)
{
}

bool ModuleInstaller::makeFolder(std::string& error) const
{
    // Every missing folder on the way, as `mkdir -p` does.
    for (size_t slash = mFolder.find('/', 1);; slash = mFolder.find('/', slash + 1))
    {
        // For "/home/u/.vst" the parts are "/home", "/home/u" and, at npos, the whole path; the
        // search starts at 1 so that the leading slash yields no empty part.
        const std::string part = mFolder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
        {
            error = "cannot create the folder " + part + ": " + reason();
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat info
    {
    };
    // EEXIST also covers a plain file of that name, so the end result is checked; stat follows
    // links, so a link to a folder will do.
    if (stat(mFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        error = mFolder + " is not a folder";
        return false;
    }
    return true;
}

// True when the target may be replaced or removed, which includes there being none.
bool ModuleInstaller::targetIsOurs(std::string& error) const
{
    struct stat info
    {
    };
    if (lstat(mTarget.c_str(), &info) != 0) return true; // nothing there
    if (S_ISDIR(info.st_mode))
    {
        error = mTarget + " is a folder; left as it is";
        return false;
    }
    if (!isZindraModule(mTarget, mEntryName))
    {
        error = mTarget + " is not a Zindra module; left as it is";
        return false;
    }
    return true;
}

bool ModuleInstaller::install(const std::string& source, std::string& error) const
{
    // The whole source is in memory before the target is touched, so installing a module over
    // itself works too.
    std::vector<char> bytes;
    if (!readAll(source, bytes))
    {
        error = "cannot read " + source + ": " + reason();
        return false;
    }
    if (!makeFolder(error) || !targetIsOurs(error)) return false;

    int fd = -1;
    const std::string temp = createTempBeside(mTarget, fd);
    if (temp.empty())
    {
        error = "cannot create a file in " + mFolder + ": " + reason();
        return false;
    }
    // Modules are executable files: the mode a compiler gives them, under the umask.
    const mode_t mask = umask(0);
    // umask can only be read by setting it, so the old value goes straight back. With 022 the
    // file's mode becomes 0755, with 077 it becomes 0700.
    umask(mask);
    // fsync comes before the rename, so that after a crash the target's name does not lead to data
    // that never reached the disk.
    bool written = writeAll(fd, bytes) && fchmod(fd, 0755 & ~mask) == 0 && fsync(fd) == 0;
    std::string why = written ? "" : reason();
    // close can report a late write error; `why` was taken before it because close may change
    // errno, and an earlier reason is kept.
    if (close(fd) != 0 && written)
    {
        written = false;
        why = reason();
    }
    if (!written)
    {
        error = "cannot write " + mTarget + ": " + why;
        removeTempFile(temp);
        return false;
    }
    // rename swaps the file in one step: a host that has the old module loaded keeps the old data,
    // and nobody sees a half-written file. A link at the target is itself replaced, not the file
    // it points to.
    if (std::rename(temp.c_str(), mTarget.c_str()) != 0)
    {
        error = "cannot replace " + mTarget + ": " + reason();
        removeTempFile(temp);
        return false;
    }
    InterruptCleanup::remove(temp);
    return true;
}

bool ModuleInstaller::uninstall(std::string& error) const
{
    struct stat info
    {
    };
    if (lstat(mTarget.c_str(), &info) != 0)
    {
        error = "no " + std::string(mFileName) + " in " + mFolder;
        return false;
    }
    if (!targetIsOurs(error)) return false;
    if (unlink(mTarget.c_str()) != 0)
    {
        error = "cannot remove " + mTarget + ": " + reason();
        return false;
    }
    return true;
}

// ---- The LV2 bundle -------------------------------------------------------------------

namespace
{

// The words every Zindra bundle's manifest holds: the stereo plug-in's URI.
const char* const kBundleMark = "<https://zindra.example.org/lv2/zindra>";

bool isFolder(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The plain files of a folder (no sub-folders are part of a bundle).
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            struct stat info
            {
            };
            // lstat keeps links out as well as sub-folders, so neither is copied or deleted.
            if (lstat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
                out.push_back(name);
        }
        closedir(dir);
    }
    return out;
}

bool copyFile(const std::string& from, const std::string& to, std::string& error)
{
    std::vector<char> bytes;
    if (!readAll(from, bytes))
    {
        error = "cannot read " + from + ": " + reason();
        return false;
    }
    struct stat info
    {
    };
    // Keeps the source's permission bits, without set-user-id and the like; open still applies the
    // umask.
    const mode_t mode = stat(from.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0644;
    const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0)
    {
        error = "cannot create " + to + ": " + reason();
        return false;
    }
    bool written = writeAll(fd, bytes) && fsync(fd) == 0;
    const std::string why = written ? "" : reason();
    if (close(fd) != 0) written = false;
    if (!written) error = "cannot write " + to + ": " + why;
    return written;
}

// Removes a bundle folder: its plain files, then the folder. Only bundles are removed.
bool removeBundle(const std::string& folder, std::string& error)
{
    for (const std::string& name : filesIn(folder))
        if (unlink((folder + "/" + name).c_str()) != 0)
        {
            error = "cannot remove " + folder + "/" + name + ": " + reason();
            return false;
        }
    // rmdir succeeds only on an empty folder: a sub-folder or link that filesIn passed over makes
    // it fail and stays.
    if (rmdir(folder.c_str()) != 0)
    {
        error = "cannot remove " + folder + ": " + reason();
        return false;
    }
    return true;
}

bool makeFolders(const std::string& folder, std::string& error)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
        {
            error = "cannot create the folder " + part + ": " + reason();
            return false;
        }
        if (slash == std::string::npos) break;
    }
    if (!isFolder(folder))
    {
        error = folder + " is not a folder";
        return false;
    }
    return true;
}

} // namespace

// Works as installFolder does, with LV2_PATH and ~/.lv2.
std::string lv2InstallFolder(const std::string& given, std::string& error)
{
    if (!given.empty()) return given;
    if (const char* path = std::getenv("LV2_PATH"))
    {
        const std::string list = path;
        const std::string first = list.substr(0, list.find(':'));
        if (!first.empty()) return first;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == 0)
    {
        error = "no folder given, and neither LV2_PATH nor HOME is set";
        return "";
    }
    return std::string(home) + "/.lv2";
}

// The first candidate that passes isZindraBundle wins, so a ZINDRA_LV2_BUNDLE that names something
// else is passed over and the search goes on.
std::string findBundle(const std::string& modulePath)
{
    std::vector<std::string> tried;
    if (const char* fromEnvironment = std::getenv("ZINDRA_LV2_BUNDLE"))
        tried.push_back(fromEnvironment);
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length > 0)
    {
        const std::string program(self, static_cast<size_t>(length));
        tried.push_back(program.substr(0, program.find_last_of('/') + 1) + "Zindra.lv2");
    }
    const size_t slash = modulePath.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : modulePath.substr(0, slash);
    tried.push_back(folder + "/Zindra.lv2");
    // <prefix>/lib/vst/Zindra.so beside <prefix>/lib/lv2/Zindra.lv2, as packages lay them out.
    tried.push_back(folder + "/../lv2/Zindra.lv2");
#ifdef ZINDRA_BUILD_LV2_BUNDLE
    tried.push_back(ZINDRA_BUILD_LV2_BUNDLE);
#endif
    for (const std::string& path : tried)
        if (BundleInstaller::isZindraBundle(path)) return path;
    return "";
}

BundleInstaller::BundleInstaller(const std::string& folder)
    : mFolder(folder), mTarget(folder + "/" + kFolderName)
{
}

bool BundleInstaller::isZindraBundle(const std::string& bundle)
{
    std::vector<char> bytes;
    return readAll(bundle + "/manifest.ttl", bytes) && contains(bytes, kBundleMark);
}

bool BundleInstaller::install(const std::string& source, std::string& error) const
{
    if (!isZindraBundle(source))
    {
        error = source + " is not the Zindra.lv2 bundle";
        return false;
    }
    if (!makeFolders(mFolder, error)) return false;
    struct stat info
    {
    };
    // lstat, so a link at the target is refused even when it leads to a Zindra bundle.
    const bool present = lstat(mTarget.c_str(), &info) == 0;
    if (present && (!S_ISDIR(info.st_mode) || !isZindraBundle(mTarget)))
    {
        error = mTarget + " is not a Zindra bundle; left as it is";
        return false;
    }
    // The new bundle in a fresh folder beside the target.
    std::string fresh = mFolder + "/.Zindra.lv2.XXXXXX";
    if (mkdtemp(fresh.data()) == nullptr)
    {
        error = "cannot create a folder in " + mFolder + ": " + reason();
        return false;
    }
    // mkdtemp creates the folder with mode 0700, which would shut out other users once it is
    // renamed to the target.
    chmod(fresh.c_str(), 0755);
    for (const std::string& name : filesIn(source))
        if (!copyFile(source + "/" + name, fresh + "/" + name, error))
        {
            std::string ignored;
            removeBundle(fresh, ignored);
            return false;
        }
    // The old bundle steps aside, the new one takes its name, the old one goes.
    std::string old;
    if (present)
    {
        old = mFolder + "/.Zindra.lv2.old.XXXXXX";
        // mkdtemp finds an unused name and rmdir frees it again for the rename. A folder cannot be
        // renamed over one that has files in it, so the old bundle has to move out first.
        if (mkdtemp(old.data()) == nullptr || rmdir(old.c_str()) != 0 ||
            std::rename(mTarget.c_str(), old.c_str()) != 0)
        {
            error = "cannot replace " + mTarget + ": " + reason();
            std::string ignored;
            removeBundle(fresh, ignored);
            return false;
        }
    }
    if (std::rename(fresh.c_str(), mTarget.c_str()) != 0)
    {
        error = "cannot replace " + mTarget + ": " + reason();
        // Puts the old bundle back under its name; `error` is already set, since this call may
        // change errno.
        if (!old.empty()) std::rename(old.c_str(), mTarget.c_str());
        // A separate string, so that a failed clean-up does not overwrite the reason the caller
        // needs.
        std::string ignored;
        removeBundle(fresh, ignored);
        return false;
    }
    if (!old.empty()) return removeBundle(old, error);
    return true;
}

bool BundleInstaller::uninstall(std::string& error) const
{
    struct stat info
    {
    };
    if (lstat(mTarget.c_str(), &info) != 0)
    {
        error = std::string("no ") + kFolderName + " in " + mFolder;
        return false;
    }
    if (!S_ISDIR(info.st_mode) || !isZindraBundle(mTarget))
    {
        error = mTarget + " is not a Zindra bundle; left as it is";
        return false;
    }
    return removeBundle(mTarget, error);
}

// ---- The CLAP module ------------------------------------------------------------------

std::string clapInstallFolder(std::string& error)
{
    // The caller cannot name a folder here: it is the first entry of CLAP_PATH, else ~/.clap.
    if (const char* path = std::getenv("CLAP_PATH"))
    {
        const std::string list = path;
        const std::string first = list.substr(0, list.find(':'));
        if (!first.empty()) return first;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == 0)
    {
        error = "neither CLAP_PATH nor HOME is set";
        return "";
    }
    return std::string(home) + "/.clap";
}

std::string findClapModule(const std::string& vstModulePath)
{
    // When set, this variable decides outright: its value is returned as given, and an empty one
    // makes runInstall skip the format.
    if (const char* given = std::getenv("ZINDRA_CLAP_MODULE")) return given;
    const size_t slash = vstModulePath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : vstModulePath.substr(0, slash);
    // For /usr/lib/vst/Zindra.so the folders tried are /usr/lib/vst and then /usr/lib/vst/../clap,
    // which is /usr/lib/clap.
    for (const std::string& candidate :
         {folder + "/" + kClapFileName, folder + "/../clap/" + kClapFileName})
        if (isZindraModule(candidate, "clap_entry")) return candidate;
    return "";
}

} // namespace ZindraTool
