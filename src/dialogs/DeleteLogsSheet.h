// Delete Log Files: the clients, services and age of the logged sessions to delete, with their log files.
#pragma once

class QWidget;

namespace ql {

class CKTAApp;

/// Refuses in a workspace opened for viewing. The deletion runs off the window's thread, with progress.
void RunDeleteLogFiles(CKTAApp& app, QWidget* parent);

}  // namespace ql
