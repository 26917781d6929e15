// Block access via proxy server: blocks the pages of a site, known by the end of its host name, that a client fetches
// through a proxy.
#pragma once

#include "dialogs/PairListDlg.h"

class QComboBox;
class QLineEdit;

namespace ql {

class CKTAApp;

class CExpressDefProxyBlockDlg final : public PairListDlg {
public:
    CExpressDefProxyBlockDlg(CKTAApp& app, const BlockSubject& subject, QWidget* parent);

private:
    QComboBox* const m_protocol;
    QLineEdit* const m_suffix;
};

}  // namespace ql
