#include "outbox/Messages.h"

#include <algorithm>

#include "core/Ascii.h"

namespace ql {
namespace {

constexpr size_t kLongestName = 254;

bool IsWord(std::string_view text, std::string_view punctuation) {
    const auto allowed = [&](char c) { return IsLetter(c) || IsDigit(c) || punctuation.find(c) != punctuation.npos; };
    return !text.empty() && text.size() <= kLongestName && text.front() != '-' && std::ranges::all_of(text, allowed);
}

}  // namespace

bool IsHostName(std::string_view text) {
    return IsWord(text, ".-_");
}

bool IsPlainMailAddress(std::string_view text) {
    // Without "|", "/", "!" and "%", by which a mail system would run a program, write a file or relay.
    const auto [local, domain] = SplitOnce(text, '@');
    return IsWord(local, ".-_+='") && (local.size() == text.size() || IsHostName(domain));
}

}  // namespace ql
