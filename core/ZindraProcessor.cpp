#include "core/ZindraProcessor.h"

namespace Kovra
{

void ZindraProcessor::setSampleRate(double fs)
{
    mEngine.setSampleRate(fs);
    mMidi.setup(&mEngine, MidiQueue::kDefaultCapacity);
}

void ZindraProcessor::reset()
{
    mEngine.reset();
    mMidi.clear();
}

} // namespace Kovra
