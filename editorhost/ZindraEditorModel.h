#pragma once
// The parameter model behind the LV2 and CLAP editor: an effect that no host
// ever sees and that processes nothing. It holds one parameter for each
// control the format carries (core's table, in table order), in one program
// at their defaults, so that the skin's dials, switches and note buttons
// bind to them by identifier as they bind to the VST module's parameters. A
// skin line naming a control the format does not carry makes no control.
//
// The model applies the product's editor rules as the VST module does: the
// frequency limits stay in order (the one just edited wins), the key and
// scale menu sets the note switches, and the "Scale" information variable
// names the scale they form. It tells its Listener of every edit: gesture
// begin, each new value (display units), gesture end, by control number.
// The pitch graph and held notes come from the audio instance's engine.
//
// Threads: GUI thread only (the engine's published data are atomics).

#include "core/ZindraControls.h"
#include "core/ZindraProduct.h"
#include "core/ZindraScales.h"
#include "framework/KEffect.h"
#include "plugin/controls/ZindraEditorData.h"

#include <array>
#include <memory>

namespace Kovra
{

class CorrectionEngine;

class ZindraEditorModel final : public KEffect, public ZindraEditorDataSource
{
public:
    static constexpr int kSelectScaleCommand = 0;

    // What the editor's edits become (control numbers as in core's table,
    // values in display units).
    class Listener
    {
    public:
        virtual void gestureBegan(int control) = 0;
        virtual void valueEdited(int control, double value) = 0;
        virtual void gestureEnded(int control) = 0;

    protected:
        ~Listener() = default;
    };

    // The controls of `table` that `format` (a ZindraFormat bit) carries
    // (tests hand in a copy of core's table with other rows carried), for a
    // plug-in of `channels` inputs and outputs (the About page names them).
    // `engine` is the audio instance whose pitch graph and held notes the
    // editor shows, null for none (an empty graph). Nothing is owned.
    ZindraEditorModel(uint8_t format, Listener& listener, CorrectionEngine* engine,
                      int channels = 2, ZindraControlTable table = kZindraParams);
    ~ZindraEditorModel() override;

    ZindraControlTable table() const { return mTable; }
    int controlCount() const { return int(mTable.size()); }
    // The model's parameter of a control, -1 for one it does not hold; the
    // control of a parameter, -1 outside the list.
    int indexOf(int control) const;
    int controlAt(int index) const;
    // The control's value as the engine gets it (display units, inside its
    // range); the default of a control the model does not hold.
    double value(int control) const;
    // Stores a value the host set (display units), telling the listener
    // nothing; the frequency-limit rule may move the other limit.
    void setHostValue(int control, double value);
    // Every control's value: the settings the editor's note map shows.
    ZindraValues values() const;
    const CorrectionEngine& shownEngine() const { return *mShown; }

    // ---- KEffect ------------------------------------------------------------
    const char* getPlugName() override { return ZindraProduct::kName; }
    const char* getPlugVendor() override { return ZindraProduct::kVendor; }
    const char* getPlugProduct() override { return ZindraProduct::kName; }
    const char* getPlugVersion() override { return ZindraProduct::kVersion; }
    const char* getPlugBuild() override { return ZindraProduct::kVersion; }
    const char* getPlugBuildDate() override { return ZindraProduct::kBuildDate; }
    const char* getPlugPlatform() override { return ZindraProduct::kPlatform; }
    void editorOpened() override;
    void editorClosed() override;
    void executeCommand(int commandId, bool shift, bool control) override;
    bool getMenuChoice(int commandId, char* first, int firstSize, char* second,
                       int secondSize) override;
    void menuChosen(int commandId, const char* first, const char* second) override;
    void getInfoVariable(char* out, int outSize, const char* name) override;
    void resetProcessing() override {}
    bool supportsChannels(int, int) override { return true; }
    void applyParameters() override { updateEditor(); }
    void parameterChanged(int index) override;

    // ---- ZindraEditorDataSource ---------------------------------------------
    std::unique_ptr<const ZindraEditorData> makeEditorData() const override;

private:
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                  void* ptr, float opt);
    ZindraScales::Switches noteSwitches() const;

    Listener& mListener;
    ZindraControlTable mTable;
    // The engine shown: the audio instance's, or an idle one of our own.
    std::unique_ptr<CorrectionEngine> mIdleEngine;
    CorrectionEngine* mShown;
    std::array<int, ZindraControl::kCapacity> mIndexOf{};
    std::array<int, ZindraControl::kCapacity> mControlAt{};
};

} // namespace Kovra
