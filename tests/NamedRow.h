#pragma once

#include <ostream>

namespace tests {

// The first column of a test table: what the row shows. Rows print as their
// name, so test lists and failures read as the case they stand for.
struct TNamedRow {
    const char* name;
};

inline std::ostream& operator<<(std::ostream& os, const TNamedRow& row) {
    return os << row.name;
}

} // namespace tests
