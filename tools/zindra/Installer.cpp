#include "tools/zindra/Installer.h"

#include "tools/zindra/AudioFile.h"

#include <fcntl.h>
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
const char* const kEntryName = "VSTPluginMain";
const char* const kPresetResource = "ZindraPreset.txt";
const char kElfMagic[4] = {0x7F, 'E', 'L', 'F'};

std::string reason()
{
    return std::strerror(errno);
}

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
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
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
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

} // namespace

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

bool isZindraModule(const std::string& path)
{
    std::vector<char> bytes;
    if (!readAll(path, bytes) || bytes.size() < sizeof(kElfMagic)) return false;
    return std::memcmp(bytes.data(), kElfMagic, sizeof(kElfMagic)) == 0 &&
           contains(bytes, kEntryName) && contains(bytes, kPresetResource);
}

ModuleInstaller::ModuleInstaller(const std::string& folder)
    : mFolder(folder), mTarget(folder + "/" + kFileName)
{
}

bool ModuleInstaller::makeFolder(std::string& error) const
{
    // Every missing folder on the way, as `mkdir -p` does.
    for (size_t slash = mFolder.find('/', 1);; slash = mFolder.find('/', slash + 1))
    {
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
    if (stat(mFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        error = mFolder + " is not a folder";
        return false;
    }
    return true;
}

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
    if (!isZindraModule(mTarget))
    {
        error = mTarget + " is not a Zindra module; left as it is";
        return false;
    }
    return true;
}

bool ModuleInstaller::install(const std::string& source, std::string& error) const
{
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
    umask(mask);
    bool written = writeAll(fd, bytes) && fchmod(fd, 0755 & ~mask) == 0 && fsync(fd) == 0;
    std::string why = written ? "" : reason();
    if (close(fd) != 0 && written)
    {
        written = false;
        why = reason();
    }
    if (!written)
    {
        error = "cannot write " + mTarget + ": " + why;
        unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), mTarget.c_str()) != 0)
    {
        error = "cannot replace " + mTarget + ": " + reason();
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool ModuleInstaller::uninstall(std::string& error) const
{
    struct stat info
    {
    };
    if (lstat(mTarget.c_str(), &info) != 0)
    {
        error = "no " + std::string(kFileName) + " in " + mFolder;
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

} // namespace ZindraTool
