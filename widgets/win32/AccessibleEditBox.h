#pragma once

#include <windows.h>

namespace widgets {

// What WM_GETOBJECT answers for an edit box's client object: the system's
// standard object for the window, as an editable text named after the label
// just before the box in z-order, whose value is the box's text. Zero where
// the system has no accessibility objects.
LRESULT AccessibleEditBox(HWND box, WPARAM wParam);

} // namespace widgets
