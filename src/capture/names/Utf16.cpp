#include "capture/names/Utf16.h"

#include "platform/ByteReader.h"

namespace ql {
namespace {

constexpr char32_t kHighSurrogate = 0xD800;
constexpr char32_t kLowSurrogate = 0xDC00;
constexpr char32_t kSurrogateRange = 0x400;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kReplacement = 0xFFFD;

char32_t ReadCodePoint(ByteReader& in) {
    const char32_t unit = in.U16LE();
    if (unit - kHighSurrogate >= 2 * kSurrogateRange) return unit;
    const char32_t next = ByteReader(in.Rest()).U16LE();
    if (unit >= kLowSurrogate || next - kLowSurrogate >= kSurrogateRange) return kReplacement;
    in.Skip(sizeof(uint16_t));
    return kFirstSupplementary + (unit - kHighSurrogate) * kSurrogateRange + (next - kLowSurrogate);
}

void AppendUtf8(std::string& text, char32_t codePoint) {
    constexpr uint8_t kLeadMarks[] = {0x00, 0xC0, 0xE0, 0xF0};
    int trailing = (codePoint >= 0x80) + (codePoint >= 0x800) + (codePoint >= kFirstSupplementary);
    text += static_cast<char>(kLeadMarks[trailing] | codePoint >> 6 * trailing);
    while (trailing-- > 0) text += static_cast<char>(0x80 | (codePoint >> 6 * trailing & 0x3F));
}

}  // namespace

std::string Utf16ToUtf8(ByteView text) {
    std::string utf8;
    ByteReader in(text);
    while (const char32_t codePoint = ReadCodePoint(in)) AppendUtf8(utf8, codePoint);
    return utf8;
}

}  // namespace ql
