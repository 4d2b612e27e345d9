/*
 * Holds what the form tests share on every back end: the process's one application, the fresh form
 * that a driver builds on it, and helpers that compare fonts and box texts or read and save
 * screenshots.
 */
#include "tests/form/FormDriver.h"

#include "ui/Layout.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace tests {

namespace {

// One application for the whole test process, as in the program. It lives
// until the process ends: toolkits do not take kindly to a second one.
widgets::TApplication& SharedApplication() {
    // The initialiser of a static local runs once, on the first call, so the application is set up
    // before the first form is built on it. It is not deleted, so no destructor runs at exit.
    static widgets::TApplication* application = [] {
        auto* created = new widgets::TApplication(ui::ProgramName);
        ui::InitializeApplication(*created);
        return created;
    }();
    return *application;
}

} // namespace

std::string WithoutWrapBreaks(std::string_view text) {
    std::string shown(text);
    for (const std::string_view wrapBreak : {"\u200B", "\n"}) {
        // The search resumes where the break was erased, because the next character has moved
        // there; two breaks in a row both go.
        for (size_t at = shown.find(wrapBreak); at != std::string::npos;
             at = shown.find(wrapBreak, at)) {
            shown.erase(at, wrapBreak.size());
        }
    }
    return shown;
}

bool IsLayoutFace(const std::string& face) {
    return face == ui::LayoutFontFamily ||
           std::find(ui::LayoutFontSubstitutes.begin(), ui::LayoutFontSubstitutes.end(), face) !=
               ui::LayoutFontSubstitutes.end();
}

std::set<uint32_t> TScreenshot::ColoursInside(widgets::TBounds bounds) const {
    std::set<uint32_t> colours;
    // Three pixels are left out on each side, so bounds of six pixels or fewer in either direction
    // give an empty set.
    for (int y = bounds.Top + 3; y < bounds.Top + bounds.Height - 3; ++y) {
        for (int x = bounds.Left + 3; x < bounds.Left + bounds.Width - 3; ++x) {
            colours.insert(At(x, y));
        }
    }
    return colours;
}

void KeepScreenshot(const TScreenshot& screenshot, std::string_view name) {
    const char* folder = std::getenv("TESSOLVA_SCREENSHOTS");
    if (!folder || !*folder) {
        return;
    }
    std::ofstream file(std::string(folder) + "/" + std::string(name) + ".bmp", std::ios::binary);
    // Writes the lowest byte first, as BMP wants it, whatever the byte order of the machine.
    const auto put = [&file](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            file.put(static_cast<char>(value >> (8 * i) & 0xFF));
        }
    };
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const auto row = static_cast<uint32_t>((screenshot.Width * 3 + 3) / 4 * 4);
    const uint32_t pixels = row * static_cast<uint32_t>(screenshot.Height);
    file.write("BM", 2);
    // 54 is the file header's 14 bytes and the info header's 40; the pixels start right after
    // them.
    put(54 + pixels, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4); // BITMAPINFOHEADER
    put(static_cast<uint32_t>(screenshot.Width), 4);
    put(static_cast<uint32_t>(-screenshot.Height), 4); // top-down
    put(1, 2);
    put(24, 2);
    // Compression, image size, the two resolutions and the two palette counts may all be zero in
    // an uncompressed 24-bit image.
    for (int i = 0; i < 6; ++i) {
        put(0, 4);
    }
    for (int y = 0; y < screenshot.Height; ++y) {
        for (int x = 0; x < screenshot.Width; ++x) {
            put(screenshot.At(x, y), 3); // blue, green, red
        }
        // Fills the row up to its padded length, with no byte at all when the width is a multiple
        // of four.
        put(0, static_cast<int>(row) - screenshot.Width * 3);
    }
}

TFormDriver::TFormDriver() : form_(std::make_unique<ui::TForm1>(SharedApplication())) {}

} // namespace tests
