// The outbox's dialog: what waits to be delivered, the retries, and the modem.
#pragma once

class QWidget;

namespace ql {

class COutBox;

void ShowOutBoxSettings(COutBox& outbox, QWidget* parent);

}  // namespace ql
