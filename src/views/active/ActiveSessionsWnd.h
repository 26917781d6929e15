// The list of the sessions that are open now, from which one is watched, logged or terminated.
#pragma once

#include <QTimer>
#include <QWidget>
#include <unordered_set>

#include "controls/ListModel.h"
#include "controls/Pane.h"
#include "views/NodeLabels.h"

namespace ql {

class CKTAApp;
class CommandSet;
class CTextView;
class ListView;

/// Sessions are only ever addressed by their ids, so sorting and new rows cannot turn a command on another.
class CActiveSessionsWnd final : public QWidget, public Pane {
    Q_OBJECT

public:
    CActiveSessionsWnd(CKTAApp& app, CTextView& content, QWidget* parent = nullptr);

    ListView& List() const { return *m_list; }

    void OnNotice(const Notice& notice) override;

private:
    using Model = ListModel<SessionViewItem>;

    struct ShowRequest {
        SessionViewItem session;
        bool append = false;
    };

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    Model* MakeModel();
    QIcon IconOf(const SessionViewItem& session) const;
    QList<QAction*> AddCommands();
    void Poll();

    std::vector<SessionViewItem> SelectedSessions() const;
    const SessionViewItem* ViewableSession() const;
    void ViewSession();
    void RefreshShown();
    void Request(ShowRequest request);
    void TerminateSessions();
    void LogSessions();

    void OnSessionData(notice::SessionDataDump data);
    void OnCommandFailed(const notice::SessionCommandFailed& failure);
    void Report(const QString& text);

    CKTAApp& m_app;
    CTextView& m_content;
    const NodeLabels m_labels;
    Model* const m_model;
    ListView* const m_list;
    CommandSet* const m_commands;
    QTimer m_poll;
    std::optional<ShowRequest> m_awaited;
    std::unordered_set<SessionId> m_viewed;
    QString m_reported;  ///< while its box is open
};

}  // namespace ql
