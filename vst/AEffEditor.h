// The editor base of the VST 2.4 host interface. The effect's dispatcher forwards the host's
// editor opcodes (size query, open, close, idle, keys, knob mode) to these operations; a
// product editor overrides what it handles. Everything here runs on the host's GUI thread.
#pragma once

#include "vst/VstRecords.h"

class AudioEffect;

class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* owner = nullptr) : effect(owner) {}
    virtual ~AEffEditor();

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual AudioEffect* getEffect() { return effect; }
    // Stores the address of the editor's size in *rect; false (and null) when unknown.
    virtual bool getRect(ERect** rect);
    // Opens inside the host's parent window `ptr`; the base only remembers it.
    virtual bool open(void* ptr);
    virtual void close();
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}

    // Calls of the oldest hosts, kept so that the slots after them stay where they are.
    virtual void draw(ERect* rect) {}
    virtual VstInt32 mouse(VstInt32 x, VstInt32 y) { return 0; }
    virtual VstInt32 key(VstInt32 keyCode) { return 0; }
    virtual void top() {}
    virtual void sleep() {}

    // True when the editor used the key.
    virtual bool onKeyDown(VstKeyCode& keyCode) { return false; }
    virtual bool onKeyUp(VstKeyCode& keyCode) { return false; }
    virtual bool onWheel(float distance) { return false; }
    virtual bool setKnobMode(VstInt32 mode) { return false; }

protected:
    AudioEffect* effect = nullptr; // the owning effect
    void* systemWindow = nullptr;  // the host's parent window while open, else null
};
