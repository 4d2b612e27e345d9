/*
 * Carries an exception that leaves an event handler to the modal error box, and holds the text
 * rules for that box and the title. RunHandler catches, HandleCurrentException rethrows to learn
 * the type, and HandleException makes the message for ShowException. The free functions share no
 * state.
 */
#include "widgets/Application.h"

#include "widgets/LowerCase.h"

#include <exception>
#include <stdexcept>

namespace widgets {

void TApplication::RunHandler(const TNotifyEvent& handler) noexcept {
    if (!handler) {
        return;
    }
    // Nothing may unwind into the toolkit's event loop or a window procedure.
    try {
        handler();
    } catch (...) {
        HandleCurrentException();
    }
}

void TApplication::HandleCurrentException() noexcept {
    try {
        // Needs an exception being handled: outside a catch block a bare throw calls
        // std::terminate.
        throw;
    } catch (const std::exception& error) {
        HandleException(error);
    } catch (...) {
        HandleException(std::runtime_error("Unknown exception"));
    }
}

void TApplication::HandleException(const std::exception& error) noexcept {
    try {
        ShowException(ExceptionMessage ? ExceptionMessage(error) : error.what());
    } catch (...) {
        // Nothing is left to show a failure of the error box with.
    }
}

std::string TitleFromExecutablePath(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Without a full stop, find gives npos and the whole name stays; "/opt/APP.v2.bin" gives
    // "APP".
    name = name.substr(0, name.find('.'));
    return LowerCaseAfterFirst(name);
}

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // The cast keeps UTF-8 bytes from 0x80 up above '.' where char is signed. "Done!" gains
    // nothing: '!' is 0x21, '.' 0x2E.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

std::string ErrorBoxCopyText(std::string_view caption, std::string_view text,
                             std::span<const std::string> buttons) {
    constexpr std::string_view Rule = "---------------------------\n";
    std::string copied(Rule);
    copied.append(caption).append("\n").append(Rule).append(text).append("\n").append(Rule);
    for (const std::string& button : buttons) {
        copied.append(button).append("   ");
    }
    return copied.append("\n").append(Rule);
}

std::string BreakLongRuns(std::string_view text, std::string_view breakWith) {
    std::string broken;
    broken.reserve(text.size());
    size_t run = 0; // characters since the last blank, line break or inserted break
    for (const char c : text) {
        const bool leadByte = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        // Breaking before character 33, not after 32, leaves no break at the text's end; waiting
        // for a lead byte keeps UTF-8 sequences whole. 40 digits become 32, break, 8.
        if (leadByte && run == LongestUnbrokenRun) {
            broken.append(breakWith);
            run = 0;
        }
        broken += c;
        if (c == ' ' || c == '\n') {
            run = 0;
        } else if (leadByte) {
            ++run;
        }
    }
    return broken;
}

} // namespace widgets
