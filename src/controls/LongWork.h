// Runs long work off the window's thread.
#pragma once

#include <functional>

class QString;
class QWidget;

namespace ql {

/// Returns when the work is done, and throws what it threw. Meanwhile the windows paint and their timers run, but they
/// take no input; after a moment a progress indicator shows `label`. The work must touch no widget.
void RunLongWork(QWidget* parent, const QString& label, const std::function<void()>& work);

}  // namespace ql
