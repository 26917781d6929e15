// One run of a session's data in one direction; it becomes one record of the session's log.
#pragma once

#include "capture/session/Direction.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace ql {

/// Decides the type of the fragment's record, and so how the views show it.
enum class FragmentKind : uint8_t {
    Data,     ///< the dialogue as it went
    Message,  ///< the text of a mail message, an article or a page
    Other,    ///< a request, or the commands around a message
};

/// A session's fragments are numbered from 0 in the order in which they were stored.
using FragmentNumber = uint64_t;

struct FragmentRange {
    FragmentNumber first = 0;
    FragmentNumber end = 0;  ///< behind the last

    bool IsEmpty() const { return first >= end; }
};

/// A view, good until the session stores or checks something. A fragment is never empty.
struct CFragment {
    /// How many earlier bytes `run` and `stream` show at most, so that a search finds what a border cuts in two.
    static constexpr size_t kLookBack = 1024;

    FragmentNumber number = 0;
    Direction direction = Direction::Client;
    FragmentKind kind = FragmentKind::Data;
    std::string_view text;    ///< its own bytes
    std::string_view run;     ///< the same, after what its side sent since the other side last spoke
    std::string_view stream;  ///< the same, after what its side sent before

    bool IsFromClient() const { return direction == Direction::Client; }
};

using FragmentTest = std::function<bool(const CFragment&)>;

}  // namespace ql
