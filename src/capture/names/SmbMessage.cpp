#include "capture/names/SmbMessage.h"

#include "capture/names/Utf16.h"
#include "core/text/CodePage.h"
#include "platform/ByteReader.h"

namespace ql {
namespace {

using Kind = SmbLogonMessage::Kind;

constexpr size_t kMaxUserName = 255;

enum class SmbCommand : uint8_t { Transaction = 0x25, SessionSetup = 0x73, Logoff = 0x74 };

struct [[gnu::packed]] SmbHeader {
    char magic[4];
    SmbCommand command;
    uint32_t status;
    uint8_t flags;
    uint16_t flags2;
    uint8_t unread[16];
    uint16_t uid;
    uint16_t multiplexId;
    uint8_t wordCount;

    bool IsValid() const { return std::string_view(magic, sizeof magic) == "\xFFSMB"; }
    bool IsReply() const { return (flags & 0x80) != 0; }
    bool IsUnicode() const { return (flags2 & 0x8000) != 0; }
};
static_assert(sizeof(SmbHeader) == 33);

std::optional<SmbLogonMessage> Named(Kind kind, std::string_view user) {
    if (user.empty() || user.size() > kMaxUserName) return std::nullopt;
    return SmbLogonMessage{.kind = kind, .user = std::string(user)};
}

std::string ReadUnicodeName(ByteReader& in) {
    in.Skip(in.Position() % 2);
    const ByteView text = in.Rest();
    while (in.U16LE() != 0) continue;
    if (in.Overrun()) return {};
    return Utf8ToCodePage(Utf16ToUtf8(text), SystemCodePage()).value_or("");
}

// `in` began at the SMB header and stands behind it.
std::string ReadAccountName(const SmbHeader& header, ByteReader& in) {
    constexpr uint8_t kLanManagerWords = 10;
    constexpr uint8_t kNtWords = 13;
    constexpr size_t kPasswordLengthOffset = 14;
    if (header.wordCount != kLanManagerWords && header.wordCount != kNtWords) return {};

    ByteReader words(in.Bytes(header.wordCount * sizeof(uint16_t)));
    words.Skip(kPasswordLengthOffset);
    in.Skip(sizeof(uint16_t));  // the byte count
    in.Skip(words.U16LE());
    if (header.wordCount == kLanManagerWords) return std::string(in.TerminatedText());
    in.Skip(words.U16LE());
    return header.IsUnicode() ? ReadUnicodeName(in) : std::string(in.TerminatedText());
}

std::optional<SmbLogonMessage> ReadSessionMessage(ByteView payload) {
    ByteReader session(payload);
    session.Skip(2);  // type and flags
    ByteReader in(session.Bytes(session.U16BE()));
    const auto header = in.Read<SmbHeader>();
    if (in.AtEnd() || !header.IsValid()) return std::nullopt;

    if (header.command == SmbCommand::Logoff && !header.IsReply()) {
        return SmbLogonMessage{.kind = Kind::Logoff, .uid = header.uid};
    }
    if (header.command != SmbCommand::SessionSetup) return std::nullopt;
    if (header.IsReply()) {
        return SmbLogonMessage{.kind = header.status == 0 ? Kind::SetupAccepted : Kind::SetupRefused,
                               .uid = header.uid};
    }
    return header.uid == 0 ? Named(Kind::SetupRequest, ReadAccountName(header, in)) : std::nullopt;
}

// Leaves `in`, which stands at an SMB header, at the data of a mailslot transaction.
bool SkipToMailslotData(ByteReader& in) {
    constexpr size_t kParameterCountOffset = 18;
    constexpr size_t kFromParameterCountToSetupCount = 6;
    const auto header = in.Read<SmbHeader>();
    if (!header.IsValid() || header.command != SmbCommand::Transaction) return false;

    in.Skip(kParameterCountOffset);
    const size_t parameterBytes = in.U16LE();
    in.Skip(kFromParameterCountToSetupCount);
    const size_t setupWords = in.U8();
    in.Skip(1 + setupWords * sizeof(uint16_t) + sizeof(uint16_t));
    const size_t nameLength = in.TerminatedText().size();
    in.Skip(nameLength % 2 + parameterBytes + parameterBytes % 2);
    return !in.Overrun();
}

std::optional<SmbLogonMessage> SniffNetBiosDatagramUser(ByteView payload) {
    constexpr size_t kLengthOffset = 10;
    constexpr size_t kLeastLogonRequest = 40;
    constexpr uint16_t kLogonRequest = 0;
    ByteReader datagram(payload);
    datagram.Seek(kLengthOffset);
    const size_t length = datagram.U16BE();
    datagram.Skip(sizeof(uint16_t));  // the fragment offset

    ByteReader in(datagram.Rest().first(std::min(length, datagram.Remaining())));
    in.TerminatedText();  // from
    in.TerminatedText();  // to
    if (!SkipToMailslotData(in) || length - in.Position() < kLeastLogonRequest) return std::nullopt;
    if (in.U16LE() != kLogonRequest) return std::nullopt;
    in.TerminatedText();  // the computer
    return Named(Kind::MailslotLogon, in.TerminatedText());
}

}  // namespace

std::optional<SmbLogonMessage> ReadSmbLogonMessage(ByteView payload) {
    if (payload.empty()) return std::nullopt;
    return payload.front() == 0 ? ReadSessionMessage(payload) : SniffNetBiosDatagramUser(payload);
}

}  // namespace ql
