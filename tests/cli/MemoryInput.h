#pragma once

#include "cli/Io.h"
#include "cli/Streams.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tests {

// A read function that gives the pieces one after another, each ending a read
// of its own as a pipe gives what a slow writer writes, and no read longer
// than mostAtOnce; then the end of the input, or the error named.
inline cli::TReadFunction ReadsPieces(std::vector<std::string> pieces,
                                      size_t mostAtOnce = std::numeric_limits<size_t>::max(),
                                      int errorAtEnd = 0) {
    struct TState {
        std::vector<std::string> Pieces;
        size_t Piece = 0;
        size_t At = 0; // within the current piece
    };
    auto state = std::make_shared<TState>(TState{std::move(pieces)});
    return [state, mostAtOnce, errorAtEnd](char* data, size_t size) -> cli::TIoResult {
        while (state->Piece < state->Pieces.size() &&
               state->At == state->Pieces[state->Piece].size()) {
            ++state->Piece;
            state->At = 0;
        }
        if (state->Piece == state->Pieces.size()) {
            return {0, errorAtEnd};
        }
        const std::string& piece = state->Pieces[state->Piece];
        const size_t count = std::min({size, mostAtOnce, piece.size() - state->At});
        std::memcpy(data, piece.data() + state->At, count);
        state->At += count;
        return {count, 0};
    };
}

// The text in reads of at most the given size.
inline cli::TReadFunction ReadsInSizes(std::string text, size_t size) {
    return ReadsPieces({std::move(text)}, size);
}

// The text with one read ending at the given byte.
inline cli::TReadFunction ReadsCutAt(std::string_view text, size_t cut) {
    return ReadsPieces({std::string(text.substr(0, cut)), std::string(text.substr(cut))});
}

} // namespace tests
