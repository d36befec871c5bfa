// The zindra commands. Each returns the process exit status: 0 on success, 1 after a
// failure it has reported as one line on standard error.
#pragma once

#include "tools/zindra/CommandLine.h"

#include <cstdio>

namespace ZindraTool
{

int runProcess(const Options& options);
// process with --out-dir: each input in a run of its own, several at once.
int runProcessMany(const Options& options);
int runAnalyze(const Options& options, std::FILE* out);
int runInfo(const Options& options, std::FILE* out);
int runSnapshot(const Options& options);
int runInstall(const Options& options);
int runUninstall(const Options& options);

// Reports `message` as the one error line of a failed run; returns 1.
int fail(const std::string& message);

} // namespace ZindraTool
