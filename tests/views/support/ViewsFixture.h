// The content pane beside two trees and the active sessions, over a real application.
#pragma once

#include <QSplitter>
#include <QStackedWidget>

#include "controls/ListView.h"
#include "controls/support/AppFixture.h"
#include "views/active/ActiveSessionsWnd.h"
#include "views/content/LogView.h"
#include "views/content/TextView.h"
#include "views/tree/EventTreeCtrl.h"
#include "views/tree/KTAView.h"

namespace ql::test {

using LogRecords = std::vector<std::pair<LogRecordType, std::string>>;

/// A finished log.
LogId WriteLog(SessionLogFolder& logs, const LogRecords& records, uint32_t flags = 0);
/// Each line with a line feed.
std::string Flatten(const LogText& text);

class ViewsFixture : public AppFixture {
protected:
    /// The first rule of a new workspace.
    static constexpr EventId kEvent = 6;

    /// Without the message views mail and news are shown as text.
    explicit ViewsFixture(bool withMessageViews = false);
    ~ViewsFixture() override;

    /// An ended FTP session of the station of that name, with one server.
    EventRecord FtpSession(const std::string& client, int32_t start = 0, LogId log = kNoLog);
    /// Files the session and returns its leaf.
    NodeId File(const EventRecord& session);
    /// Files a session of that type with that log, and returns its leaf.
    NodeId Leaf(SessionType type, LogId log);
    /// The log of the message, below the log of its session as the mail parsers file it.
    LogId MessageLog(const std::string& message);

    CEventTreeCtrl& Tree() const { return clients->Tree(); }
    /// Follows the labels down from the top level.
    QModelIndex Row(const QStringList& path) const;
    QString Selected() const { return Tree().currentIndex().data().toString(); }
    void Find(QWidget& pane, const QString& text);

    std::string Shown() const { return Flatten(content->Log().GetText()); }
    bool Shows(std::string_view text) const;

    /// Starts the parsers, without an adapter behind them: sessions stay open until their frames say otherwise.
    void GoLive();
    /// Takes the frames out of the script.
    void Feed(Frames& frames);

    QSplitter window;
    QStackedWidget* pages = new QStackedWidget(&window);
    CTextView* content;
    CKTAView* clients = new CKTAView(app, TreeKind::Sessions, SessionsOrdering::kClients, *content);
    CKTAView* blocks = new CKTAView(app, TreeKind::Blocks, BlocksOrdering::kBlockerClientServer, *content);
    CActiveSessionsWnd* active = new CActiveSessionsWnd(app, *content);

private:
    template <class T>
    void PassOn(size_t& passed);

    bool m_live = false;
    std::array<size_t, 3> m_passed{};
    QTimer m_noticePump;
};

}  // namespace ql::test
