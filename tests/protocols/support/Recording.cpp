#include "protocols/support/Recording.h"

#include "core/Ascii.h"
#include "platform/Error.h"

#include <fstream>

namespace ql::test {
namespace {

std::string Unescaped(std::string_view text) {
    std::string bytes;
    for (size_t at = 0; at < text.size(); ++at) {
        const bool escaped = text[at] == '%';
        bytes += escaped ? static_cast<char>(ParseNumber<uint8_t>(text.substr(at + 1, 2), 16).value()) : text[at];
        if (escaped) at += 2;
    }
    return bytes;
}

}  // namespace

Dialogue LoadRecording(std::string_view name) {
    const std::string path = QL_SOURCE_DIR "/tests/protocols/fixtures/" + std::string(name) + ".turns";
    std::ifstream file(path);
    if (!file) throw Error("Cannot read " + path);
    Dialogue dialogue;
    for (std::string line; std::getline(file, line);) {
        const auto [side, text] = SplitOnce(line, ' ');
        dialogue.push_back({side == "C" ? Direction::Client : Direction::Server, Unescaped(text)});
    }
    return dialogue;
}

}  // namespace ql::test
