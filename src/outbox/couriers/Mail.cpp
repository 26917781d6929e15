// Mail, to an SMTP server or through the machine's own mail system.
#include <curl/curl.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "core/Ascii.h"
#include "core/text/Utf8.h"
#include "outbox/couriers/Couriers.h"
#include "outbox/couriers/Reach.h"
#include "platform/SystemLog.h"

namespace ql {
namespace {

constexpr uint16_t kSmtpPort = 25;
constexpr long kFirstPermanentReply = 500;
constexpr size_t kLongestPlainLine = 900;
constexpr size_t kBytesPerEncodedWord = 39;
constexpr size_t kBytesPerEncodedLine = 57;

std::string Base64(std::string_view bytes) {
    std::string text((bytes.size() + 2) / 3 * 4, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), AsBytes(bytes).data(),
                    static_cast<int>(bytes.size()));
    return text;
}

std::string WithLineEnds(std::string_view text, std::string_view lineEnd) {
    std::string result;
    for (const char c : text) {
        if (c == '\n')
            result += lineEnd;
        else if (c != '\r')
            result += c;
    }
    return result;
}

bool IsContinuationByte(char byte) {
    return (byte & 0xC0) == 0x80;
}

// By RFC 2047 where it is not ASCII, is too long, or would itself be taken for an encoded word.
std::string EncodeSubject(std::string_view subject) {
    if (IsAsciiText(subject) && subject.size() <= kLongestPlainLine && subject.find("=?") == subject.npos)
        return std::string(subject);
    std::string words;
    while (!subject.empty()) {
        size_t length = std::min(subject.size(), kBytesPerEncodedWord);
        while (length > 1 && length < subject.size() && IsContinuationByte(subject[length])) --length;
        words += Format("%s=?UTF-8?B?%s?=", words.empty() ? "" : "\n ", Base64(subject.substr(0, length)));
        subject.remove_prefix(length);
    }
    return words;
}

// With the last header and the empty line before it.
std::string EncodeBody(std::string_view text) {
    const auto isShort = [](std::string_view line) { return line.size() <= kLongestPlainLine; };
    if (IsAsciiText(text) && std::ranges::all_of(Split(text, "\n"), isShort))
        return "Content-Transfer-Encoding: 7bit\n\n" + WithLineEnds(text, "\n") + (text.ends_with('\n') ? "" : "\n");

    const std::string canonical = WithLineEnds(text, "\r\n");
    std::string body = "Content-Transfer-Encoding: base64\n\n";
    for (size_t at = 0; at < canonical.size(); at += kBytesPerEncodedLine)
        body += Base64(canonical.substr(at, kBytesPerEncodedLine)) + '\n';
    return body;
}

std::string MessageId() {
    std::random_device random;
    return Format("<%d.%08x%08x@%s>", Clock::Now(), random(), random(), LocalHostName());
}

class SmtpTransfer {
public:
    SmtpTransfer(const ComposedMail& mail, const Attempt& attempt)
        : m_attempt(attempt),
          m_server(ResolveReceiver(mail.envelope.server, kSmtpPort)),
          m_content(WithLineEnds(mail.content, "\r\n")) {
        if (!m_curl) throw Error("libcurl did not start");
        for (const std::string& recipient : mail.envelope.recipients)
            m_recipients.reset(curl_slist_append(m_recipients.release(), recipient.c_str()));
        Set(CURLOPT_URL, Format("smtp://%s:%d", m_server.address, m_server.port).c_str());
        Set(CURLOPT_PROXY, "");
        Set(CURLOPT_MAIL_FROM, mail.envelope.sender.c_str());
        Set(CURLOPT_MAIL_RCPT, m_recipients.get());
        Set(CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
        Set(CURLOPT_UPLOAD, 1L);
        Set(CURLOPT_NOSIGNAL, 1L);
        Set(CURLOPT_TIMEOUT_MS, static_cast<long>(Attempt::kTimeLimit.count()));
        Set(CURLOPT_READFUNCTION, &Read);
        Set(CURLOPT_READDATA, this);
        Set(CURLOPT_SOCKOPTFUNCTION, &ClaimSocket);
        Set(CURLOPT_SOCKOPTDATA, this);
        Set(CURLOPT_XFERINFOFUNCTION, &IsStopping);
        Set(CURLOPT_XFERINFODATA, this);
        Set(CURLOPT_NOPROGRESS, 0L);
    }

    void Run() {
        const CURLcode result = curl_easy_perform(m_curl.get());
        if (result == CURLE_OK) return;
        long reply = 0;
        curl_easy_getinfo(m_curl.get(), CURLINFO_RESPONSE_CODE, &reply);
        if (reply >= kFirstPermanentReply) throw FinalError(Format("the server refused the mail with %d", reply));
        throw Error(curl_easy_strerror(result));
    }

private:
    template <class Value>
    void Set(CURLoption option, Value value) {
        curl_easy_setopt(m_curl.get(), option, value);
    }

    static size_t Read(char* buffer, size_t size, size_t count, SmtpTransfer* self) {
        const size_t length = self->m_content.copy(buffer, size * count, self->m_sent);
        self->m_sent += length;
        return length;
    }

    static int ClaimSocket(SmtpTransfer* self, curl_socket_t socket, curlsocktype) {
        try {
            self->m_attempt.ownTraffic.Claim(socket, self->m_server);
            return CURL_SOCKOPT_OK;
        } catch (const Error&) {
            return CURL_SOCKOPT_ERROR;
        }
    }

    static int IsStopping(SmtpTransfer* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return self->m_attempt.stop.stop_requested();
    }

    const Attempt& m_attempt;
    const Endpoint m_server;
    const std::string m_content;
    size_t m_sent = 0;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> m_recipients{nullptr, &curl_slist_free_all};
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> m_curl{curl_easy_init(), &curl_easy_cleanup};
};

}  // namespace

ComposedMail Compose(OutgoingMail mail) {
    std::erase_if(mail.recipients, [](const std::string& address) { return !IsPlainMailAddress(address); });
    if (!IsPlainMailAddress(mail.sender)) mail.sender = "quenderlane@" + LocalHostName();

    std::string recipients;
    for (const std::string& address : mail.recipients) recipients += (recipients.empty() ? "" : ",\n ") + address;
    std::string content = Format(
        "Date: %s\nFrom: %s\nTo: %s\nSubject: %s\nMessage-ID: %s\nAuto-Submitted: auto-generated\n"
        "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n%s",
        FormatLocalTime(Clock::Now(), "%a, %d %b %Y %H:%M:%S %z"), mail.sender, recipients,
        EncodeSubject(BlankControls(mail.subject)), MessageId(), EncodeBody(mail.text));
    return {std::move(mail), std::move(content)};
}

void Deliver(const ComposedMail& mail, const Attempt& attempt) {
    const std::vector<std::string>& recipients = mail.envelope.recipients;
    if (recipients.empty()) throw FinalError("the mail has no recipient");
    if (mail.envelope.useSmtp) return SmtpTransfer(mail, attempt).Run();

    ProgramCall call{"/usr/sbin/sendmail", {"-i", "--"}, mail.content};
    call.arguments.insert(call.arguments.end(), recipients.begin(), recipients.end());
    RunCourier(call, attempt);
}

}  // namespace ql
