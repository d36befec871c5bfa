#include "engine/PreciseVoice.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

namespace Kovra
{

namespace
{
// A blend this close to its setting is at it.
constexpr double kMixSnap = 1e-6;
} // namespace

void PreciseVoice::setSampleRate(double fs)
{
    mGrains.setSampleRate(fs);
    mFadeStep = 1 / (0.005 * fs);
    mMixCoef = timeCoefficient(0.005 * fs);
    reset();
}

void PreciseVoice::reset()
{
    mGrains.reset();
    mGrainLevel = mWantGrains ? 1 : 0;
    mMix = mMixTarget;
    update();
}

void PreciseVoice::setControls(double transpose, bool keepFormants, double formantShift, double mix)
{
    mTranspose = std::isfinite(transpose) ? transpose : 0.0;
    mKeepFormants = keepFormants;
    mFormantShift = std::isfinite(formantShift) ? formantShift : 0.0;
    mMixTarget = std::isfinite(mix) ? std::clamp(mix, 0.0, 1.0) : 1.0;
    update();
}

void PreciseVoice::setBypass(bool on)
{
    mBypass = on;
    update();
}

void PreciseVoice::update()
{
    const double transpose = mBypass ? 0.0 : mTranspose;
    const double shift = mBypass ? 0.0 : mFormantShift;
    mWantGrains = shift != 0 || (mKeepFormants && transpose != 0);
    mLineOffset = mWantGrains || mKeepFormants ? 0.0 : transpose;
    mGrainTranspose = transpose;
    mFormantRatio = fastExp2(shift / 12);
    const double mixTarget = mBypass ? 1.0 : mMixTarget;
    mIdle = !mWantGrains && mGrainLevel == 0 && mLineOffset == 0 && mMix == 1 && mixTarget == 1;
}

double PreciseVoice::render(PreciseShifter& line, double period, double offset, double lineStep)
{
    // The line's rest delay (its look-ahead or live layout) is the one the
    // grains keep to and the dry input is read at.
    const double rest = line.nominalDelay();
    if (rest != mGrains.nominalDelay()) [[unlikely]]
        mGrains.setNominalDelay(rest);
    const double wantLevel = mWantGrains ? 1.0 : 0.0;
    if (mGrainLevel != wantLevel) [[unlikely]]
    {
        if (mGrainLevel == 0) mGrains.reset(); // a fresh start at the rest delay
        mGrainLevel = std::clamp(mGrainLevel + (mWantGrains ? mFadeStep : -mFadeStep), 0.0, 1.0);
        // The grains alone from here on: the line waits at rest.
        if (mGrainLevel == 1) line.setReadDelay(rest);
    }

    double wet = 0;
    if (mGrainLevel < 1)
    {
        wet = line.render(lineStep);
        line.adjustDelay(period, lineStep);
    }
    if (mGrainLevel > 0)
    {
        const double total = offset + mGrainTranspose;
        const double ratio = fastExp2(total / 12);
        const double formant = mKeepFormants ? mFormantRatio : mFormantRatio * ratio;
        const double g = mGrains.render(period, ratio, formant);
        wet = mGrainLevel == 1 ? g : wet + (g - wet) * mGrainLevel;
    }

    const double mixTarget = mBypass ? 1.0 : mMixTarget;
    if (mMix != mixTarget) [[unlikely]]
    {
        mMix += (mixTarget - mMix) * mMixCoef;
        if (std::fabs(mMix - mixTarget) < kMixSnap) mMix = mixTarget;
    }
    double y = wet;
    if (mMix != 1)
    {
        const double dry = mAudio.readCubic(rest);
        y = dry + (wet - dry) * mMix;
    }
    // Idle again once every fade has ended.
    mIdle = !mWantGrains && mGrainLevel == 0 && mLineOffset == 0 && mMix == 1 && mixTarget == 1;
    return y;
}

} // namespace Kovra
