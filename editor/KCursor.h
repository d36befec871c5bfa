#pragma once
// Cursor codes: what a control asks for under the pointer, and what the
// window passes to its view when the code changes.

namespace Kovra
{

enum KCursor : int
{
    kCursorDefault = 0,
    kCursorArrow = 1,
    kCursorHand = 2,
    kCursorText = 3,
};

} // namespace Kovra
