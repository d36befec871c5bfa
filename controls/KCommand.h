#pragma once
// Commands: a click runs one of the effect's named commands. The command
// runs at the release, wherever the pointer is then, with each modifier key
// counted when it was held at the press or at the release. KImgCommand shows
// frame 1 of its image while pressed and frame 0 otherwise; KImgCommandLabel
// draws a line of text centred over the image too, a template whose ${Name}
// variables the effect fills (as KLabel's), expanded again at every drawing
// pass and repainted when the text changes.
//
// Threads: editor thread only.

#include "skin/KEditorControl.h"

#include <cstdint>
#include <string>

namespace Kovra
{

class KControlArgs;
class KFont;
class KImageResource;

class KCommand : public KEditorControl
{
public:
    KCommand(const KControlPlacement& placement, int commandId);

    int getCursor(int x, int y) override;
    bool onMouseDown(bool shift, bool control, int x, int y) override;
    bool onMouseUp(bool shift, bool control, int x, int y) override;
    // Ends the press without running the command.
    void cancelDrag() override;

    bool isPressed() const { return mPressed; }
    int getCommandId() const { return mCommandId; }

protected:
    int32_t mCommandId;
    bool mPressed = false;
    bool mPressShift = false;
    bool mPressControl = false;
};

// "KImgCommand command image".
class KImgCommand : public KCommand
{
public:
    KImgCommand(const KControlPlacement& placement, int commandId, KImageResource* image);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    void paint(KCanvas& canvas) override;

protected:
    KImageResource* mImage;
};

// "KImgCommandLabel command image font text".
class KImgCommandLabel : public KImgCommand
{
public:
    // Bytes of an expanded text, terminator included.
    static constexpr int kTextSize = 128;

    KImgCommandLabel(const KControlPlacement& placement, int commandId, KImageResource* image,
                     const KFont* font, const char* text);
    static KEditorControl* create(const KControlPlacement& placement, const KControlArgs& args);

    bool needsDraw() override;
    void paint(KCanvas& canvas) override;

    // The text drawn at the last paint.
    const char* getText() const { return mShown; }

private:
    void expand(char* out) const;

    const KFont* mFont;
    std::string mTemplate;
    char mShown[kTextSize] = "";
    char mNext[kTextSize] = "";
};

} // namespace Kovra
