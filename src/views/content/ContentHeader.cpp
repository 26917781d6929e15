#include "views/content/ContentHeader.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QToolBar>

#include "controls/PlainText.h"

namespace ql {

/// Takes the width that it is given, however long its text is.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(std::optional<Tone> tone) : m_tone(tone) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void SetText(const QString& text) {
        setText(text);
        setToolTip(PlainToolTip(text));
    }

private:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (m_tone) painter.setPen(ToneColor(*m_tone));
        painter.drawText(rect(), Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

    const std::optional<Tone> m_tone;
};

namespace {

constexpr int kIconSide = 24;
constexpr int kProgressHeight = 2;
/// The title and the details keep room for so many characters; the tools give way first, behind their overflow.
constexpr int kLeastCharacters = 16;

}  // namespace

ContentHeader::ContentHeader(QWidget* parent)
    : QWidget(parent),
      m_icon(new QLabel),
      m_title(new ElidedLabel(std::nullopt)),
      m_details(new ElidedLabel(Tone::Muted)),
      m_badge(PlainLabel()),
      m_tools(new QToolBar) {
    QFont bold = font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_badge->setObjectName("signature");
    m_tools->setIconSize(kPaneToolIconSize);
    for (ElidedLabel* label : {m_title, m_details}) {
        label->setMinimumWidth(kLeastCharacters * label->fontMetrics().averageCharWidth());
    }

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 6, 4, 7);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(1);
    layout->addWidget(m_icon, 0, 0, 2, 1);
    layout->addWidget(m_title, 0, 1);
    layout->addWidget(m_details, 1, 1);
    layout->addWidget(m_badge, 0, 2, 2, 1, Qt::AlignVCenter);
    layout->addWidget(m_tools, 0, 3, 2, 1, Qt::AlignVCenter);
    layout->setColumnStretch(1, 1);
}

void ContentHeader::SetSession(const QIcon& icon, const QString& title, const QString& details) {
    m_icon->setPixmap(icon.pixmap({kIconSide, kIconSide}, devicePixelRatioF()));
    m_title->SetText(title);
    m_details->SetText(details);
}

void ContentHeader::SetBadge(const QString& text, Tone tone) {
    m_badge->setText(text);
    m_badge->setVisible(!text.isEmpty());
    if (text.isEmpty()) return;
    m_badge->setStyleSheet(
        QString("color: %1; border: 1px solid %1; border-radius: 8px; padding: 1px 4px;").arg(ToneColor(tone).name()));
}

void ContentHeader::SetProgress(int percent) {
    if (std::exchange(m_percent, percent) != percent) update();
}

void ContentHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor rule = ToneColor(Tone::Muted);
    rule.setAlphaF(0.3F);
    painter.fillRect(0, height() - 1, width(), 1, rule);
    if (m_percent >= 100) return;
    painter.fillRect(0, height() - kProgressHeight, width() * m_percent / 100, kProgressHeight,
                     ToneColor(Tone::Accent));
}

}  // namespace ql
