#pragma once

// The form's single-line edit box, a window class of the program's own. It
// looks and answers as the system's EDIT with ES_LEFT | ES_AUTOHSCROLL and a
// client edge does, but keeps its text in a plain buffer and draws only the
// part in view: Wine's EDIT takes time in the square of a run of digits'
// length (its bidirectional pass scans back from every digit), so that a
// pasted mebibyte froze the window for minutes. It draws text in logical
// order: right-to-left scripts are not reordered as the system's box does.

#include <windows.h>

namespace widgets {

// The class's name, registered on the first call in the process.
const wchar_t* EditBoxClass();

} // namespace widgets
