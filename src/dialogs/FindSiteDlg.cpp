#include "dialogs/FindSiteDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

#include "controls/PlainText.h"

namespace ql {

/// What the worker shares with the window, which may be gone when the answer comes.
struct CFindSiteDlg::Pending {
    QPointer<CFindSiteDlg> dialog;  ///< read on the window's thread only
};

CFindSiteDlg::CFindSiteDlg(const std::string& site, QWidget* parent, Resolver resolver)
    : QDialog(parent), m_pending(std::make_shared<Pending>(Pending{this})) {
    setWindowTitle("Find Site");
    auto* busy = new QProgressBar;
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    auto* siteName = new QLabel(DisplayLine(site));
    siteName->setTextFormat(Qt::PlainText);
    siteName->setWordWrap(true);
    siteName->setMaximumWidth(480);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &CFindSiteDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PlainLabel("Finding site:"));
    layout->addWidget(siteName);
    layout->addWidget(busy);
    layout->addWidget(buttons);

    // getaddrinfo cannot be interrupted: the thread ends by itself, and Cancel only stops waiting for it.
    std::thread([pending = m_pending, resolver = std::move(resolver), site] {
        HostAddresses answer = resolver(site);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [pending, answer = std::move(answer)]() mutable {
                if (pending->dialog) pending->dialog->OnAnswer(std::move(answer));
            },
            Qt::QueuedConnection);
    }).detach();
}

CFindSiteDlg::~CFindSiteDlg() {
    m_pending->dialog = nullptr;
}

int CFindSiteDlg::exec() {
    return m_answered ? result() : QDialog::exec();
}

void CFindSiteDlg::OnAnswer(HostAddresses answer) {
    m_pending->dialog = nullptr;
    m_answered = true;
    if (!answer.failure.empty() || answer.addresses.empty()) {
        m_result = {.outcome = FindSiteOutcome::Failed,
                    .addresses = {},
                    .failure = answer.failure.empty() ? "The name has no IPv4 address." : answer.failure};
        done(QDialog::Rejected);
        return;
    }
    m_result = {.outcome = FindSiteOutcome::Found, .addresses = std::move(answer.addresses), .failure = {}};
    done(QDialog::Accepted);
}

void CFindSiteDlg::reject() {
    m_pending->dialog = nullptr;
    m_answered = true;
    m_result = {.outcome = FindSiteOutcome::Cancelled, .addresses = {}, .failure = {}};
    QDialog::reject();
}

FindSiteResult RunFindSite(const std::string& site, QWidget* parent) {
    CFindSiteDlg dialog(site, parent);
    dialog.exec();
    return dialog.Result();
}

}  // namespace ql
