/*
 * Defaults for an editor without a view: open() stores the window but still returns false.
 */
#include "vst/AEffEditor.h"

AEffEditor::~AEffEditor() = default;

bool AEffEditor::getRect(ERect** rect)
{
    if (rect != nullptr) *rect = nullptr;
    return false;
}

bool AEffEditor::open(void* ptr)
{
    systemWindow = ptr;
    return false;
}

void AEffEditor::close()
{
    systemWindow = nullptr;
}
