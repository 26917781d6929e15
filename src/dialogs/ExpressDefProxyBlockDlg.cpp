#include "dialogs/ExpressDefProxyBlockDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/KTAApp.h"
#include "controls/PlainText.h"
#include "core/strings/QuickRules.h"
#include "driver/RequestUrl.h"

namespace ql {
namespace {

/// In the order of ProxyScheme.
const QStringList kProtocols{"http", "ftp", "gopher"};

}  // namespace

CExpressDefProxyBlockDlg::CExpressDefProxyBlockDlg(CKTAApp& app, const BlockSubject& subject, QWidget* parent)
    : PairListDlg(
          "Block access via proxy server",
          BlockerSides(subject, app.GetEngine().rules, app.Data().clients, app.Data().servers),
          [service = ProxyServiceName(app.GetEngine().rules, subject.event)](int code) {
              return QText(Str::BlockPairTexts[code], service);
          },
          parent),
      m_protocol(new QComboBox),
      m_suffix(new QLineEdit) {
    m_protocol->addItems(kProtocols);
    m_protocol->setCurrentIndex(-1);
    if (const std::optional<ProxyScheme> scheme = SchemeOfUrl(app.Data().miscTexts.GetText(subject.url))) {
        m_protocol->setCurrentIndex(static_cast<int>(*scheme));
    }
    // The name by which the session addressed its web server.
    m_suffix->setText(DisplayLine(app.Data().servers.GetNameById(subject.server)));
    m_suffix->setMaxLength(kMaxUrlHost);

    auto* form = new QFormLayout;
    form->addRow("Block &protocol:", m_protocol);
    form->addRow("Host name &suffix:", m_suffix);
    Extras().addLayout(form);
    SetFailureText("The proxy blocker could not be defined.");
    SetDefine([this, &app, subject](SidePair pair) {
        const int chosen = m_protocol->currentIndex();
        const std::optional<ProxyScheme> scheme =
            chosen < 0 ? std::nullopt : std::optional(static_cast<ProxyScheme>(chosen));
        return DefineProxyBlocker(app.GetEngine().rules, subject, pair, scheme, m_suffix->text().toStdString());
    });
}

}  // namespace ql
