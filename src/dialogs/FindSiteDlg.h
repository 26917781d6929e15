// Find Site: looks up every IPv4 address of a host name on a worker thread, while a busy bar moves and Cancel stays
// at hand.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "platform/Socket.h"

namespace ql {

enum class FindSiteOutcome { Found, Cancelled, Failed };

struct FindSiteResult {
    FindSiteOutcome outcome = FindSiteOutcome::Cancelled;
    std::vector<Ipv4Address> addresses;
    std::string failure;  ///< the resolver's reason when Failed
};

class CFindSiteDlg final : public QDialog {
public:
    using Resolver = std::function<HostAddresses(const std::string& host)>;

    /// The resolver runs on a thread of its own; an answer that comes after Cancel is dropped.
    CFindSiteDlg(const std::string& site, QWidget* parent, Resolver resolver = ResolveHostAddresses);
    ~CFindSiteDlg() override;

    const FindSiteResult& Result() const { return m_result; }

    /// Returns at once when the answer came before.
    int exec() override;
    void reject() override;

private:
    struct Pending;

    void OnAnswer(HostAddresses answer);

    std::shared_ptr<Pending> m_pending;
    FindSiteResult m_result;
    bool m_answered = false;
};

/// Runs the dialog modally.
FindSiteResult RunFindSite(const std::string& site, QWidget* parent);

}  // namespace ql
