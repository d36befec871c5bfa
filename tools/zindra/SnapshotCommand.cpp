// zindra snapshot: the editor drawn into a PNG without any window.
//
// A host reaches a plug-in's editor only through a window of its own, so this command loads
// no module: the plug-in is linked into the program, created through the same entry a host
// calls (clap_entry, or VSTPluginMain with --format vst), and driven through it like any
// plug-in (PluginHost). Its editor is then opened headless: the LV2 and CLAP plug-ins'
// editor (the editor host over the CLAP plug-in's controls and engine), or the VST module's
// own. It is opened before any sound is processed, because the pitch graph records only
// while the editor is open; then the input goes through the plug-in, and one frame of the
// chosen page is drawn and written.
#include "clap/ZindraClapPlugin.h"
#include "editor/KEditorWindow.h"
#include "editorhost/ZindraEditorHost.h"
#include "engine/SupportedRates.h"
#include "framework/KEffect.h"
#include "plugin/PluginEntry.h"
#include "skin/KEditor.h"
#include "skin/KEditorSkin.h"
#include "tools/zindra/AudioFile.h"
#include "tools/zindra/ClapPluginHost.h"
#include "tools/zindra/Commands.h"
#include "tools/zindra/PluginFormat.h"
#include "tools/zindra/Settings.h"
#include "tools/zindra/VstPluginHost.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// The CLAP module's entry, linked into this program (clap/ZindraClapEntry.cpp).
extern "C" const Kovra::Clap::PluginEntry clap_entry;

namespace ZindraTool
{

namespace
{

// Rate and block of the effect when no sound file says otherwise.
constexpr double kDefaultRate = 44100.0;

// The built-in module's entry: what VSTPluginMain does in Zindra.so.
AEffect* builtInEntry(audioMasterCallback audioMaster)
{
    try
    {
        ::AudioEffect* effect = Kovra::createEffectInstance(audioMaster);
        return effect != nullptr ? effect->getAeffect() : nullptr;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// The plug-in and the editor to draw, with the effect that holds its controls (the key and
// scale menu is its command).
struct Subject
{
    std::unique_ptr<PluginHost> plugin;
    Kovra::ZindraEditorHost::NoEdits sink;               // nobody clicks a snapshot
    std::unique_ptr<Kovra::ZindraEditorHost> editorHost; // the new formats' editor
    Kovra::KEditor* editor = nullptr;
    Kovra::KEffect* effect = nullptr;
};

// The CLAP plug-in and the LV2 and CLAP editor over its controls and engine.
bool makeClapSubject(const Options& options, double rate, Subject& subject, std::string& error)
{
    auto host = std::make_unique<ClapPluginHost>();
    if (!host->loadBuiltIn(&clap_entry, "the built-in Zindra CLAP plug-in", rate, options.block,
                           error) ||
        !applyOptions(*host, options, error))
        return false;
    Kovra::Clap::ZindraClapPlugin* plugin = Kovra::Clap::ZindraClapPlugin::from(host->plugin());
    if (plugin != nullptr)
        subject.editorHost = Kovra::ZindraEditorHost::create(Kovra::ZindraFormat::kClap,
                                                             subject.sink, &plugin->engine());
    if (subject.editorHost == nullptr)
    {
        error = "the CLAP plug-in has no editor (its skin did not build)";
        return false;
    }
    for (int c = 0; c < Kovra::ZindraControl::kNumControls; ++c)
        subject.editorHost->hostValue(c, plugin->value(Kovra::Clap::Id(c)));
    subject.editor = &subject.editorHost->editor();
    subject.effect = &subject.editorHost->model();
    subject.plugin = std::move(host);
    return true;
}

// The VST module's effect and its own editor.
bool makeVstSubject(const Options& options, double rate, Subject& subject, std::string& error)
{
    auto host = std::make_unique<VstPluginHost>();
    host->setHostRate(rate, options.block);
    if (!host->loadBuiltIn(&builtInEntry, "the built-in Zindra effect", error)) return false;
    host->configure(rate, options.block);
    if (!applyOptions(*host, options, error)) return false;
    ::AudioEffect* effect = ::AudioEffect::fromAeffect(host->effect());
    subject.effect = dynamic_cast<Kovra::KEffect*>(effect);
    subject.editor =
        effect != nullptr ? dynamic_cast<Kovra::KEditor*>(effect->getEditor()) : nullptr;
    if (subject.editor == nullptr || subject.effect == nullptr)
    {
        error = "the effect has no editor (its skin did not build)";
        return false;
    }
    subject.plugin = std::move(host);
    return true;
}

// The whole file through the plug-in, block by block, mono files into every input and the
// outputs dropped; the plug-in stays resumed. False with a reason on a read error.
bool feed(PluginHost& host, AudioReader& reader, int block, std::string& error)
{
    const int inputs = std::max(host.numInputs(), 1);
    const int fileChannels = reader.channels();
    std::vector<std::vector<float>> fileBlock;
    BlockBuffers in(inputs, block);
    BlockBuffers out(std::max(host.numOutputs(), 1), block);

    if (!host.resume(error)) return false;
    int64_t position = 0;
    for (;;)
    {
        const int64_t got = reader.read(fileBlock, block);
        if (got < 0)
        {
            error = "cannot read the input file";
            return false;
        }
        if (got == 0) break;
        for (int c = 0; c < inputs; ++c)
            for (int64_t i = 0; i < got; ++i)
                in[c][i] = fileBlock[c % fileChannels][i];
        host.setPosition(position);
        if (!host.process(in.pointers(), out.pointers(), static_cast<int>(got)))
        {
            error = "the plug-in failed to process the input file";
            return false;
        }
        position += got;
    }
    // Still resumed: suspending resets the effect, and with it the graph's history.
    return true;
}

} // namespace

int runSnapshot(const Options& options)
{
    std::string error;
    PluginFormat format = PluginFormat::Clap;
    if (!options.format.empty() && !parsePluginFormat(options.format, format, error))
        return fail(error);
    // PNG is what the editor's image becomes; another name would mislead.
    const size_t dot = options.output.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : options.output.substr(dot);
    if (strcasecmp(extension.c_str(), ".png") != 0)
        return fail("snapshot writes PNG only: name the output " +
                    (dot == std::string::npos ? options.output : options.output.substr(0, dot)) +
                    ".png, not " + options.output);
    AudioReader reader;
    const bool withInput = !options.input.empty();
    if (withInput && sameFile(options.input, options.output))
        return fail("the output " + options.output + " is the input " + options.input);
    if (withInput &&
        (!reader.open(options.input, error) || !reader.pickChannel(options.channel, error)))
        return fail(error);
    if (withInput && reader.cutShort()) return fail(reader.cutShortMessage());
    const double rate = withInput ? reader.sampleRate() : kDefaultRate;
    if (!Kovra::SupportedRates::contains(rate))
        return fail(options.input + " is at " + std::to_string(std::lround(rate)) +
                    " Hz, and the effect runs at 8000 to 768000 Hz");

    Subject subject;
    if (!(format == PluginFormat::Clap ? makeClapSubject(options, rate, subject, error)
                                       : makeVstSubject(options, rate, subject, error)))
        return fail(error);
    Kovra::KEditor* editor = subject.editor;
    if (editor->getSkin() == nullptr) return fail("the editor's skin did not build");
    const int pages = editor->getSkin()->mPageCount;
    if (options.page > pages)
        return fail("no page " + std::to_string(options.page) + ": the editor has " +
                    std::to_string(pages) + (pages == 1 ? " page" : " pages"));
    if (!editor->openHeadless()) return fail("cannot open the editor without a window");

    if (withInput && !feed(*subject.plugin, reader, options.block, error))
    {
        editor->close();
        return fail(error + " " + options.input);
    }
    // The new formats' editor takes the graph's new columns and its values in at idle.
    if (subject.editorHost) subject.editorHost->idle();
    if (options.page > 0) editor->getSkin()->setPage(options.page);
    if (options.menu)
    {
        // As a click on the scale button does: the command opens the menu.
        Kovra::KEffect* product = subject.effect;
        const int command = product->findCommand("SelectScale");
        if (command >= 0) product->executeCommand(command, false, false);
        if (editor->getSkin()->getOpenOverlay() == nullptr)
        {
            editor->close();
            return fail("the scale menu does not open here (it shows on the main page, outside "
                        "MIDI mode)");
        }
    }
    Kovra::KEditorWindow* window = editor->getWindow();
    bool drawn = window->drawFrame();

    // Into a temporary file beside the target, renamed when complete.
    int fd = -1;
    const std::string temp = drawn ? createTempBeside(options.output, fd) : "";
    if (drawn && temp.empty())
    {
        editor->close();
        return fail("cannot create a file beside " + options.output + ": " + std::strerror(errno));
    }
    if (fd >= 0) close(fd);
    drawn = drawn && window->writePng(temp.c_str());
    editor->close();
    if (!drawn)
    {
        if (!temp.empty()) removeTempFile(temp);
        return fail("cannot draw the editor into " + options.output);
    }
    return commitTempFile(temp, options.output, error) ? 0 : fail(error);
}

} // namespace ZindraTool
