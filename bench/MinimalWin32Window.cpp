// The least a Win32 window can be: one static control in the calculator's
// font. The start-up benchmark measures Tessolva.exe against it.

#include <windows.h>

namespace {

// Turns the window's destruction into WM_QUIT, so that closing it ends the message loop and the
// program.
LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"Minimal";
    RegisterClassW(&windowClass);
    // 446 by 258 is the outer size, given directly with no adjustment for the frame: a frame
    // taking 16 across and 39 down leaves a client area of 430 by 219.
    const HWND window = CreateWindowExW(0, L"Minimal", L"Minimal", WS_OVERLAPPEDWINDOW, 570, 186,
                                        446, 258, nullptr, nullptr, instance, nullptr);
    const HWND label = CreateWindowExW(0, L"STATIC", L"LabelLo", WS_CHILD | WS_VISIBLE, 22, 56, 42,
                                       12, window, nullptr, instance, nullptr);
    // The minus sign makes 12 the character height in pixels, not the cell height. The label does
    // not own the font, so it is kept until the loop has ended.
    const HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, L"宋体");
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message{};
    // No dialog handling is needed here, as the one control takes no keyboard input.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DeleteObject(font);
    return 0;
}
