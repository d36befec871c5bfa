// Replays a fuzz target's seed corpus and its saved regressions: each file is
// handed once to the target's LLVMFuzzerTestOneInput. A target signals a
// failure by crashing (sanitizer report or trap), so the file being replayed
// is printed first; a crash names it on the test's output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{

namespace fs = std::filesystem;

// Regular files of a folder, sorted, without hidden files; none when the
// folder does not exist.
std::vector<fs::path> inputsIn(const char* folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

int replay(const std::vector<fs::path>& files)
{
    for (const fs::path& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        // A heap copy of exactly the file's size (a valid pointer even when
        // empty, as libFuzzer gives), so reading past it is caught.
        std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), input.get());
        EXPECT_EQ(LLVMFuzzerTestOneInput(input.get(), bytes.size()), 0) << file;
    }
    return int(files.size());
}

} // namespace

TEST(FuzzReplay, SeedCorpus)
{
    EXPECT_GT(replay(inputsIn(ZINDRA_FUZZ_CORPUS)), 0)
        << "a fuzz target needs at least one seed in " << ZINDRA_FUZZ_CORPUS;
}

TEST(FuzzReplay, SavedRegressions)
{
    replay(inputsIn(ZINDRA_FUZZ_REGRESSIONS));
}
