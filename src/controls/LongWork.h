// Runs long work off the window's thread.
#pragma once

#include <functional>

class QString;
class QWidget;

namespace ql {

/// Returns when the work is done, and throws what it threw. Meanwhile the windows paint and their timers run, but they
/// take no input; after a moment, or at the first click or key, a progress indicator shows `label`, and a refused
/// click or key says so on it. The work must touch no widget.
void RunLongWork(QWidget* parent, const QString& label, const std::function<void()>& work);

/// On the window's thread: whether a long work is under way, whose caller goes on when it ends.
bool IsLongWorkRunning();

/// Renames the step under way; work may call it from its own thread.
using Relabel = std::function<void(const QString& label)>;
/// The same, for work of several steps, each of which names itself as it begins.
void RunLongWork(QWidget* parent, const QString& label, const std::function<void(const Relabel&)>& work);

}  // namespace ql
