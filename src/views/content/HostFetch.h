// Fetches one document from its host, off the window's thread, within bounds of time and size. Only the document:
// what it names is never fetched.
#pragma once

#include <QObject>
#include <stop_token>
#include <string>
#include <thread>

namespace ql {

struct FetchedDocument {
    std::string url;  ///< after redirects
    std::string contentType;
    std::string body;
    std::string error;  ///< empty on success
};

class HostFetch final : public QObject {
    Q_OBJECT

public:
    static constexpr size_t kLargestDocument = 8 << 20;
    static constexpr long kTimeoutSeconds = 30;

    using QObject::QObject;
    ~HostFetch() override;

    /// Cancels the fetch under way. Only http, https and ftp are fetched, also by a redirect.
    void Start(const std::string& url);
    void Cancel();
    bool IsBusy() const { return m_thread.joinable(); }

    static bool IsFetchable(std::string_view url);

signals:
    void Finished(ql::FetchedDocument document);

private:
    std::jthread m_thread;
    int m_generation = 0;
};

}  // namespace ql
