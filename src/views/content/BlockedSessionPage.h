// What is known of a blocked session, which has no log: when, who, whom, and by which rule.
#pragma once

#include <QScrollArea>

#include "core/Records.h"

namespace ql {

class CKTAApp;
class NodeLabels;

class BlockedSessionPage final : public QScrollArea {
    Q_OBJECT

public:
    BlockedSessionPage(CKTAApp& app, const NodeLabels& labels, QWidget* parent = nullptr);

    void Show(const EventRecord& session);
    /// A line for each field.
    const QString& PlainText() const { return m_text; }

private:
    CKTAApp& m_app;
    const NodeLabels& m_labels;
    QString m_text;
};

}  // namespace ql
