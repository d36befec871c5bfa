// A CLAP module hosted as a host does: dlopen, clap_entry, its plug-in factory, one plug-in
// instance driven through its record and its extensions (audio ports, parameters, latency,
// note ports). The host offers the params and latency extensions and answers a request for
// a main-thread callback between blocks.
//
// Zindra's plug-ins ("Zindra", else "Zindra Mono") are preferred when the module has them;
// their parameter ids are the indices of core/'s control table, so --set names them by the
// table's identifiers ("CorThrsh", "Detection") and their units and choices come from it.
// Any other plug-in is named by its parameters' names.
//
// Programs: Zindra's factory programs from core/ (the plug-in has no preset list of its
// own). A program sets the 25 parameters the VST module's programs hold and leaves the
// controls only the new formats have (Detection ...) alone, as the LV2 presets do. A new
// Zindra instance opens on program 0, as the VST module does, so that a run without
// --preset sounds the same through either module.
//
// Values written while the plug-in is inactive reach it through the params extension's
// flush at once, as a host sets up a plug-in before it plays.
#pragma once

#include "clap/ClapAbi.h"
#include "core/ZindraPrograms.h"
#include "tools/zindra/PluginHost.h"

#include <string>
#include <utility>
#include <vector>

namespace ZindraTool
{

class ClapPluginHost final : public PluginHost
{
public:
    ClapPluginHost();
    ~ClapPluginHost() override;

    // ---- PluginHost ---------------------------------------------------------------------
    bool load(const std::string& path, double sampleRate, int blockSize,
              std::string& error) override;
    const char* formatName() const override { return "CLAP"; }
    bool resume(std::string& error) override;
    void suspend() override;
    void sendMidi(const std::vector<MidiEvent>& events) override;
    void setPosition(int64_t) override {}
    bool process(float** inputs, float** outputs, int frames) override;
    int numInputs() const override { return mInputs; }
    int numOutputs() const override { return mOutputs; }
    int latency() const override;
    std::string effectName() const override;
    std::vector<Fact> facts() const override;
    std::vector<Fact> capabilities() const override;
    int numParams() const override { return static_cast<int>(mParams.size()); }
    std::string parameterId(int index) const override { return mParams[size_t(index)].id; }
    uint32_t parameterNumber(int index) const override { return mParams[size_t(index)].info.id; }
    std::string parameterLabel(int index) const override { return mParams[size_t(index)].unit; }
    std::string parameterDisplay(int index) const override;
    double parameterNormalised(int index) const override;
    bool parameterEnds(int index, std::string& low, std::string& high) override;
    std::vector<std::string> parameterChoices(int index) const override
    {
        return mParams[size_t(index)].choices;
    }
    bool takesParameterText(int) const override
    {
        return mPluginParams != nullptr && mPluginParams->text_to_value != nullptr;
    }
    bool setParameterText(int index, const std::string& text) override;
    void setParameterNormalised(int index, double value) override;
    int numPrograms() const override { return static_cast<int>(mPrograms.factory().size()); }
    std::string programName(int index) const override;
    int program() const override { return mProgram; }
    void setProgram(int index) override;

    // ---- CLAP -----------------------------------------------------------------------------
    // The same with an entry linked into this program; `name` stands for the module in
    // messages.
    bool loadBuiltIn(const Kovra::Clap::PluginEntry* entry, const std::string& name,
                     double sampleRate, int blockSize, std::string& error);
    const Kovra::Clap::Plugin* plugin() const { return mPlugin; }

private:
    struct Parameter
    {
        Kovra::Clap::ParamInfo info;
        std::string id;
        std::string unit;
        std::vector<std::string> choices;
    };

    // Events for one call of the plug-in, in the layouts the interface gives them: the
    // parameter values, then the MIDI messages (each kind in time order).
    class EventList
    {
    public:
        EventList();
        EventList(const EventList&) = delete;
        EventList& operator=(const EventList&) = delete;
        void clear();
        void addValue(Kovra::Clap::Id param, double value);
        void addMidi(uint32_t frame, const uint8_t data[3]);
        const Kovra::Clap::InputEvents* list() const { return &mList; }

    private:
        Kovra::Clap::InputEvents mList{};
        std::vector<Kovra::Clap::EventParamValue> mValues;
        std::vector<Kovra::Clap::EventMidi> mMidi;
    };

    bool start(const Kovra::Clap::PluginEntry* entry, const std::string& path, std::string& error);
    void readParameters();
    // A value's text as the plug-in shows it, without the unit.
    std::string textOf(const Parameter& p, double value) const;
    // Writes values through flush.
    void write(const std::vector<std::pair<Kovra::Clap::Id, double>>& values);
    void flush(const EventList& events);
    void unload();

    Kovra::Clap::Host mHost{};
    Kovra::Clap::HostParams mHostParams{};
    Kovra::Clap::HostLatency mHostLatency{};
    void* mModule = nullptr;
    const Kovra::Clap::PluginEntry* mEntry = nullptr;
    bool mEntryInitialised = false;
    const Kovra::Clap::Plugin* mPlugin = nullptr;
    const Kovra::Clap::PluginParams* mPluginParams = nullptr;
    const Kovra::Clap::PluginLatency* mPluginLatency = nullptr;
    bool mZindra = false;
    bool mActive = false;
    bool mProcessing = false;
    bool mCallbackRequested = false;
    int mInputs = 0;
    int mOutputs = 0;
    int64_t mSteadyTime = 0;
    std::vector<Parameter> mParams;
    EventList mBlockEvents;
    Kovra::ZindraPrograms mPrograms;
    int mProgram = 0;
};

} // namespace ZindraTool
