#include "core/text/CharReader.h"

#include <algorithm>
#include <utility>

#include "core/text/CodePage.h"

namespace ql {
namespace {

constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kHighBit = 0x80;

constexpr std::string_view kJisDoubleByte = "\x1B$B";
constexpr std::string_view kOldJisDoubleByte = "\x1B$@";
constexpr std::string_view kJisRoman = "\x1B(J";
constexpr std::string_view kJisAscii = "\x1B(B";
constexpr std::string_view kKoreanAnnouncement = "\x1B$)C";
constexpr std::string_view kShiftOut = "\x0E";
constexpr std::string_view kShiftIn = "\x0F";

CTextChar Single(uint8_t byte) {
    return {CTextChar::Kind::SingleByte, byte, true};
}

CTextChar Pair(CodePage page, uint8_t lead, uint8_t trail) {
    return {CTextChar::Kind::DoubleByte, static_cast<uint16_t>(lead << 8 | trail), IsLegalPair(page, lead, trail)};
}

CTextChar FromJis(uint8_t row, uint8_t cell) {
    int trail = cell + (row % 2 == 1 ? 31 : 126);
    if (row % 2 == 1 && trail >= kDelete) ++trail;
    const int lead = (row + 1) / 2 + (row < 95 ? 112 : 176);
    return Pair(CodePage::Japanese, static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
}

bool IsEucLead(uint8_t byte) {
    return byte > 0xA0 && byte != 0xFF;
}

CTextChar FromEucJp(uint8_t lead, uint8_t trail) {
    if (!IsEucLead(lead)) return Pair(CodePage::Japanese, lead, trail);
    return FromJis(lead - kHighBit, trail - kHighBit);
}

bool IsJapanesePair(uint8_t lead, uint8_t trail) {
    return lead == kDelete ? trail > ' ' && trail != kDelete : trail >= 0x40;
}

}  // namespace

void CCharReader::SetTextAt(std::string_view text, size_t position) {
    m_text = text;
    m_position = std::min(position, text.size());
}

bool CCharReader::ReadsSameText(const CCharReader& other) const {
    return m_text.data() == other.m_text.data() && m_text.size() == other.m_text.size();
}

std::optional<uint8_t> CCharReader::NextByte() {
    if (m_position == m_text.size()) return std::nullopt;
    return static_cast<uint8_t>(m_text[m_position++]);
}

bool CCharReader::Skip(std::string_view bytes) {
    if (!GetCurrentBytes().starts_with(bytes)) return false;
    m_position += bytes.size();
    return true;
}

CTextChar CCharReader::NextSingleByte() {
    const auto byte = NextByte();
    return byte ? Single(*byte) : CTextChar{};
}

CTextChar CSjisCharReader::NextChar(TextMode mode) {
    switch (mode) {
        case TextMode::Automatic:
            return m_encoding == Encoding::Escapes ? NextEscaped() : NextAutomatic();
        case TextMode::ShiftJis:
            return NextShiftJis();
        case TextMode::Escapes:
            return NextEscaped();
        case TextMode::Euc:
            return NextEuc();
        default:
            return NextSingleByte();
    }
}

CTextChar CSjisCharReader::NextAutomatic() {
    while (true) {
        if (!m_pendingLead) {
            m_doubleByte = Skip(kJisDoubleByte);
            if (m_doubleByte || Skip(kJisRoman)) {
                m_encoding = Encoding::Escapes;
                return NextEscaped();
            }
            const CTextChar first = NextSingleByte();
            if (first.IsEnd() || first.code < kDelete) return first;
            m_pendingLead = static_cast<uint8_t>(first.code);
        }
        const auto trail = NextByte();
        if (!trail) return {};
        const uint8_t lead = *std::exchange(m_pendingLead, std::nullopt);
        if (!IsJapanesePair(lead, *trail)) continue;
        DetectEncoding(lead, *trail);
        return m_encoding == Encoding::Euc ? FromEucJp(lead, *trail) : Pair(CodePage::Japanese, lead, *trail);
    }
}

void CSjisCharReader::DetectEncoding(uint8_t lead, uint8_t trail) {
    if (m_encoding != Encoding::Unknown || lead == kDelete) return;
    if (lead >= 0xA0 && lead < 0xE0) {
        m_encoding = Encoding::Euc;
    } else if (lead < 0xA0 || trail <= 0xA0) {
        m_encoding = Encoding::ShiftJis;
    }
}

CTextChar CSjisCharReader::NextEscaped() {
    while (true) {
        if (Skip(kJisDoubleByte) || Skip(kOldJisDoubleByte)) {
            m_doubleByte = true;
        } else if (m_doubleByte && (Skip(kJisRoman) || Skip(kJisAscii))) {
            m_doubleByte = false;
        } else {
            break;
        }
    }
    if (!m_doubleByte) return NextSingleByte();
    const auto row = NextByte();
    const auto cell = NextByte();
    return row && cell ? FromJis(*row, *cell) : CTextChar{};
}

CTextChar CSjisCharReader::NextShiftJis() {
    const auto lead = NextByte();
    if (!lead) return {};
    if (!IsLeadByte(CodePage::Japanese, *lead)) return Single(*lead);
    const auto trail = NextByte();
    return trail ? Pair(CodePage::Japanese, *lead, *trail) : CTextChar{};
}

CTextChar CSjisCharReader::NextEuc() {
    const auto lead = NextByte();
    if (!lead) return {};
    if (!IsEucLead(*lead)) return Single(*lead);
    const auto trail = NextByte();
    return trail ? FromEucJp(*lead, *trail) : CTextChar{};
}

CTextChar CKoreanCharReader::NextChar(TextMode mode) {
    switch (mode) {
        case TextMode::Automatic:
            return NextAutomatic();
        case TextMode::Escapes:
            return NextEscaped();
        case TextMode::Euc:
        case TextMode::Korean:
            return NextEuc();
        default:
            return NextSingleByte();
    }
}

std::optional<uint8_t> CKoreanCharReader::PendingOrNextByte() {
    return m_pendingLead ? std::exchange(m_pendingLead, std::nullopt) : NextByte();
}

CTextChar CKoreanCharReader::PairWithNext(uint8_t lead) {
    if (const auto trail = NextByte()) return Pair(CodePage::Korean, lead, *trail);
    m_pendingLead = lead;
    return {};
}

CTextChar CKoreanCharReader::NextAutomatic() {
    if (!m_pendingLead && Skip(kKoreanAnnouncement)) m_escapesAnnounced = true;
    if (m_escapesAnnounced) return NextEscaped();
    const auto first = PendingOrNextByte();
    if (!first) return {};
    return *first < kDelete ? Single(*first) : PairWithNext(*first);
}

CTextChar CKoreanCharReader::NextEscaped() {
    while (!m_pendingLead) {
        if (Skip(kKoreanAnnouncement)) {
            m_escapesAnnounced = true;
        } else if (Skip(kShiftOut)) {
            m_doubleByte = true;
        } else if (Skip(kShiftIn)) {
            m_doubleByte = false;
        } else {
            break;
        }
    }
    const auto first = PendingOrNextByte();
    if (!first) return {};
    if (*first >= kHighBit) return PairWithNext(*first);
    if (!m_doubleByte || GetCurrentBytes().starts_with(kShiftIn)) return Single(*first);
    if (const auto second = NextByte()) return Pair(CodePage::Korean, *first | kHighBit, *second | kHighBit);
    m_pendingLead = first;
    return {};
}

CTextChar CKoreanCharReader::NextEuc() {
    const auto first = PendingOrNextByte();
    if (!first) return {};
    return IsLeadByte(CodePage::Korean, *first) ? PairWithNext(*first) : Single(*first);
}

}  // namespace ql
