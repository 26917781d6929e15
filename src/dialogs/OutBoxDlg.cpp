#include "dialogs/OutBoxDlg.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ListModel.h"
#include "controls/ListView.h"
#include "controls/MessageBoxes.h"
#include "controls/PlainText.h"
#include "outbox/OutBox.h"

namespace ql {
namespace {

constexpr int kMostRetries = 20;
constexpr int kLongestPauseSeconds = 3600;

struct WaitingRow : WaitingDelivery {
    ListModelBase::Key place = 0;
};

std::vector<Column<WaitingRow>> WaitingColumns() {
    return {{"Receiver", 22, [](const WaitingRow& row) { return DisplayLine(row.receiver); }},
            {"Message", 30, [](const WaitingRow& row) { return DisplayLine(row.summary); }},
            {"Failures", 10, {}, [](const WaitingRow& row) { return row.failures; }},
            {"Last failure", 30, [](const WaitingRow& row) { return DisplayLine(row.lastFailure); }}};
}

class OutBoxDlg : public QDialog {
public:
    OutBoxDlg(COutBox& outbox, QWidget* parent) : QDialog(parent), m_outbox(outbox) {
        setWindowTitle("Outbox");
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &OutBoxDlg::Store);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* list = new ListView(&m_waiting, "Nothing is waiting to be delivered.");
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(list, 1);
        layout->addLayout(MakeForm(outbox.GetSettings()));
        layout->addWidget(buttons);
        // Down the window, as it reads; the fields were made before the list and the buttons.
        setTabOrder(list, m_retries);
        setTabOrder(m_retries, m_pause);
        setTabOrder(m_pause, m_modem);
        setTabOrder(m_modem, buttons);
        // As wide as the list's columns, so that an empty list shows all its titles.
        resize(std::max(sizeHint().width(), 100 * fontMetrics().averageCharWidth()), 24 * fontMetrics().height());

        m_timer.callOnTimeout(this, &OutBoxDlg::Refresh);
        m_timer.start(1s);
        Refresh();
    }

private:
    QFormLayout* MakeForm(const OutboxSettings& settings) {
        m_retries->setRange(0, kMostRetries);
        m_retries->setValue(settings.retries);
        m_pause->setRange(1, kLongestPauseSeconds);
        m_pause->setValue(static_cast<int>(settings.retryPause / 1s));
        m_pause->setSuffix(" s");
        m_pause->setToolTip("The pause doubles with each further retry.");
        m_modem->setText(QString::fromStdString(settings.modemDevice));
        m_modem->setToolTip("For pager actions that name no port of their own.");

        auto* form = new QFormLayout;
        form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        form->addRow("&Retries:", m_retries);
        form->addRow("&First retry after:", m_pause);
        form->addRow("&Modem device:", m_modem);
        return form;
    }

    void Refresh() {
        std::vector<WaitingRow> rows;
        for (WaitingDelivery& delivery : m_outbox.GetWaiting()) rows.push_back({std::move(delivery), rows.size()});
        m_waiting.SetRows(std::move(rows));
    }

    void Store() {
        OutboxSettings settings = m_outbox.GetSettings();
        settings.retries = m_retries->value();
        settings.retryPause = std::chrono::seconds(m_pause->value());
        settings.modemDevice = m_modem->text().trimmed().toStdString();
        if (!m_outbox.SetSettings(settings))
            ShowWarning(this, "The settings could not be stored, and hold for this run only.");
        accept();
    }

    COutBox& m_outbox;
    ListModel<WaitingRow> m_waiting{WaitingColumns(), &WaitingRow::place};
    QSpinBox* const m_retries = new QSpinBox(this);
    QSpinBox* const m_pause = new QSpinBox(this);
    QLineEdit* const m_modem = new QLineEdit(this);
    QTimer m_timer;
};

}  // namespace

void ShowOutBoxSettings(COutBox& outbox, QWidget* parent) {
    OutBoxDlg(outbox, parent).exec();
}

}  // namespace ql
