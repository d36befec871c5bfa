// Running the built zindra command as a subprocess, with a chosen environment, and keeping
// what it printed; a scratch folder that is removed with everything in it.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace command
{

struct Run
{
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// `zindra ARGS...` under `env ENVIRONMENT...` ("NAME=value" sets, "-u NAME" removes;
// removals happen first); its output goes through files in `logs`.
inline Run zindra(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                  const std::string& logs)
{
    std::string unsets, sets;
    for (const std::string& setting : environment)
        if (setting.rfind("-u ", 0) == 0)
            unsets += " -u " + quoted(setting.substr(3));
        else
            sets += " " + quoted(setting);
    std::string line = "env" + unsets + sets;
    line += " " + quoted(ZINDRA_COMMAND);
    for (const std::string& arg : args)
        line += " " + quoted(arg);
    line += " >" + quoted(logs + "/out") + " 2>" + quoted(logs + "/err") + " </dev/null";
    Run run;
    const int raw = std::system(line.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(logs + "/out");
    run.err = slurp(logs + "/err");
    return run;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class Folder
{
public:
    Folder()
    {
        std::string pattern = "/tmp/zindra-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) mPath = pattern;
    }
    ~Folder()
    {
        if (mPath.empty()) return;
        nftw(
            mPath.c_str(),
            [](const char* name, const struct stat*, int, FTW*) { return remove(name); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& path() const { return mPath; }
    std::string path(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

} // namespace command
