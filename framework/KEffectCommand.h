#pragma once
// Named commands an editor button can trigger. The effect registers them in
// its constructor; the control factory resolves a skin's command name to its
// number once, and the control then calls KEffect::executeCommand with it.

#include "framework/KIdBase.h"
#include "framework/PtrList.h"

#include <cstdint>

namespace Kovra
{

class KEffectCommand : public KIdBase
{
public:
    KEffectCommand(const char* name, int commandId) : KIdBase(name), mCommandId(commandId) {}

    int getCommandId() const { return mCommandId; }

    int32_t mCommandId = 0;
};

// The effect's owning list of commands.
class KCommandMgr : public PtrMgr<KEffectCommand>
{
public:
    // The number of the first command named `name` (exact, case-sensitive,
    // first 35 characters), or -1.
    int findCommandId(const char* name) const
    {
        for (int i = 0; i < count(); ++i)
        {
            const KEffectCommand* command = get(i);
            if (command != nullptr && command->isName(name)) return command->mCommandId;
        }
        return -1;
    }
};

} // namespace Kovra
