// The strip above the content: which session this is, whether its log can be trusted, and the display's commands.
#pragma once

#include <QWidget>

#include "controls/Icons.h"

class QLabel;
class QToolBar;

namespace ql {

class ElidedLabel;

class ContentHeader final : public QWidget {
    Q_OBJECT

public:
    explicit ContentHeader(QWidget* parent = nullptr);

    void SetSession(const QIcon& icon, const QString& title, const QString& details);
    /// An empty text for none.
    void SetBadge(const QString& text, Tone tone = Tone::Muted);
    /// A line along the lower edge; 100 takes it away.
    void SetProgress(int percent);
    QToolBar& Tools() const { return *m_tools; }

private:
    void paintEvent(QPaintEvent* event) override;

    QLabel* const m_icon;
    ElidedLabel* const m_title;
    ElidedLabel* const m_details;
    QLabel* const m_badge;
    QToolBar* const m_tools;
    int m_percent = 100;
};

}  // namespace ql
