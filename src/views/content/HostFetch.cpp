#include "views/content/HostFetch.h"

#include <curl/curl.h>

#include <QMetaObject>
#include <memory>

#include "core/Ascii.h"

namespace ql {
namespace {

constexpr const char* kProtocols = "http,https,ftp";
constexpr long kLongestRedirects = 5;

struct Transfer {
    std::stop_token stop;
    FetchedDocument document;
};

size_t Append(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (transfer.document.body.size() + length > HostFetch::kLargestDocument) return 0;
    transfer.document.body.append(data, length);
    return length;
}

int Progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->stop.stop_requested() ? 1 : 0;
}

FetchedDocument Fetch(const std::string& url, std::stop_token stop) {
    Transfer transfer{std::move(stop), {.url = url}};
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl{curl_easy_init(), &curl_easy_cleanup};
    if (!curl) return {.url = url, .error = "The fetch could not be prepared."};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kLongestRedirects);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, HostFetch::kTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(HostFetch::kLargestDocument));
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        transfer.document.error = curl_easy_strerror(result);
        return std::move(transfer.document);
    }
    if (const char* type = nullptr; curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
        transfer.document.contentType = type;
    }
    if (const char* last = nullptr; curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &last) == CURLE_OK && last) {
        transfer.document.url = last;
    }
    return std::move(transfer.document);
}

}  // namespace

HostFetch::~HostFetch() {
    Cancel();
}

bool HostFetch::IsFetchable(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string scheme = ToLower(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || scheme == "ftp";
}

void HostFetch::Start(const std::string& url) {
    Cancel();
    const int generation = ++m_generation;
    // The destructor joins the thread, so the object outlives it.
    m_thread = std::jthread([this, generation, url](const std::stop_token& stop) {
        FetchedDocument document = Fetch(url, stop);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, document = std::move(document)]() mutable {
                if (m_generation != generation) return;
                if (m_thread.joinable()) m_thread.join();
                emit Finished(std::move(document));
            },
            Qt::QueuedConnection);
    });
}

void HostFetch::Cancel() {
    ++m_generation;
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

}  // namespace ql
