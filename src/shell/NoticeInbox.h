// Carries the engine's notices over to the window's thread, in batches.
#pragma once

#include <QObject>

#include "app/KTAApp.h"

namespace ql {

/// It outlives the application, whose threads post to it.
class NoticeInbox final : public QObject, public FrontEnd {
    Q_OBJECT

public:
    bool HasWindow() const override { return true; }
    void Post(Notice notice) override;

    std::vector<Notice> TakeAll();

signals:
    /// On the poster's thread, for the first notice of a batch.
    void Arrived();

private:
    std::mutex m_mutex;
    std::vector<Notice> m_batch;
};

}  // namespace ql
