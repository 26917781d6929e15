// Define Blocker for Event: blocks the service of one selected session for its client and server, or for the groups
// of the event that it matched.
#pragma once

#include "dialogs/PairListDlg.h"

namespace ql {

class CKTAApp;

class CExpressDefBlockDlg final : public PairListDlg {
public:
    CExpressDefBlockDlg(CKTAApp& app, const BlockSubject& subject, QWidget* parent);
};

/// Opens the dialog that suits the session: this one, the proxy blocker's, or the advice to block by URL category.
/// True when a blocker was defined.
bool RunDefineBlocker(CKTAApp& app, const BlockSubject& subject, QWidget* parent);

}  // namespace ql
