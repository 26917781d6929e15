// The records that describe an alert inside a session log: what the content views and the archive client read.
#pragma once

namespace ql {

class Alert;
class SessionFile;

// Appends them to the open file. `madeForAlert`: it is a new file, standing in for the log of a blocked session.
void WriteAlertToSessionFile(const Alert& alert, SessionFile& file, bool madeForAlert);

}  // namespace ql
