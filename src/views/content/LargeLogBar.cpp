#include "views/content/LargeLogBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "controls/PlainText.h"
#include "views/log/LogReader.h"

namespace ql {
namespace {

constexpr uint64_t kKilobyte = 1024;

}  // namespace

LargeLogBar::LargeLogBar(QWidget* parent)
    : QFrame(parent), m_text(PlainLabel()), m_loadStart(new QPushButton("Load &64 KB")) {
    setAccessibleName("Attempt to Load Large Log File");
    m_text->setWordWrap(true);
    auto* loadAll = new QPushButton("Load &All");
    auto* cancel = new QPushButton("Cancel");

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 8, 6);
    layout->addWidget(m_text, 1);
    for (QPushButton* button : {loadAll, m_loadStart, cancel}) layout->addWidget(button);

    connect(loadAll, &QPushButton::clicked, this, [this] { emit LoadRequested(kWholeLog); });
    connect(m_loadStart, &QPushButton::clicked, this, [this] { emit LoadRequested(kLargeLogSize); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void LargeLogBar::Ask(uint64_t size) {
    m_text->setText(DisplayText(
        Format("The log file is %d Kbytes long.\nLoading the whole file may take a long time.", size / kKilobyte)));
    m_loadStart->show();
    show();
}

void LargeLogBar::OfferRest(uint64_t size) {
    m_text->setText(DisplayText(Format("The first 64 of %d Kbytes are shown.", size / kKilobyte)));
    m_loadStart->hide();
    show();
}

}  // namespace ql
