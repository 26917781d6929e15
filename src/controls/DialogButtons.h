// The row of buttons that closes a dialog, wired to its accept and reject.
#pragma once

class QDialog;
class QDialogButtonBox;

namespace ql {

// OK and Cancel, owned by whichever layout the caller puts them in.
QDialogButtonBox* OkCancel(QDialog& dialog);

}  // namespace ql
