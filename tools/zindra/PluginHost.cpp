/*
 * Finds parameters and programs by scanning the host's virtual accessors in index order, so the
 * lowest matching index wins.
 */
#include "tools/zindra/PluginHost.h"

#include <strings.h>

namespace ZindraTool
{

int PluginHost::findParameter(const std::string& id) const
{
    for (int i = 0; i < numParams(); ++i)
        if (strcasecmp(parameterId(i).c_str(), id.c_str()) == 0) return i;
    return -1;
}

int PluginHost::findProgram(const std::string& name) const
{
    for (int i = 0; i < numPrograms(); ++i)
        if (programName(i) == name) return i;
    // Runs only after the exact pass fails, so "Lead" at 3 beats "LEAD" at 1.
    for (int i = 0; i < numPrograms(); ++i)
        if (strcasecmp(programName(i).c_str(), name.c_str()) == 0) return i;
    return -1;
}

} // namespace ZindraTool
