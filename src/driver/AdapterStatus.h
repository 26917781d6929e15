// Which of the configured adapters could be opened, and why the others could not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

enum class AdapterCode : uint8_t { Opened = 1, NoMemory = 3, NotFound = 4, UnsupportedMedia = 5, OpenFailed = 7 };

struct AdapterStatus {
    struct Entry {
        std::string name;
        AdapterCode code = AdapterCode::Opened;
        std::string reason;  // a sentence for the user; empty when opened
    };

    std::vector<Entry> adapters;  // in list order

    /// Writes the failures to the trace log; true when at least one adapter opened.
    bool Check() const;

    /// One line for each adapter that failed.
    std::string DescribeFailures() const;

    static std::string_view GetStatusText(AdapterCode code);
};

}  // namespace ql
