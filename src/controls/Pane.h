// What the frame and its panes ask of each other.
#pragma once

#include <QString>

#include "core/Ids.h"
#include "core/Notices.h"

class QWidget;

namespace ql {

/// The frame, as a pane sees it. Each call checks nothing: the pane's command has checked the right.
class FrameServices {
public:
    virtual ~FrameServices() = default;

    /// Opens the event in the rules editor, and applies the rules if it was changed.
    virtual void EditRule(EventId event) = 0;
    /// Opens the action of a system alert or of a violation kind, and reloads it if it was changed.
    virtual void EditSpecialAction(QWidget* owner, int specId) = 0;
    /// After a change to the rules database. Shows progress, and a failure.
    virtual void ApplyRules() = 0;
    /// Shown in the status bar for a few seconds; an empty text ends that.
    virtual void SetStatusText(const QString& text) = 0;
};

enum class EditCommand { Copy, SelectAll, Find, FindInTree, Refresh, Print, PrintPreview };

/// A second base class for any widget within the frame, or floating above it. The frame finds them by itself,
/// makes them at the log-on and destroys them at the log-off.
class Pane {
public:
    virtual ~Pane() = default;

    /// The Edit menu and its shortcuts go to the innermost pane around the focus that can do the command; when there
    /// is none, to the shown tree or the content pane.
    virtual bool CanDo(EditCommand) const { return false; }
    virtual void Do(EditCommand) {}

    /// The workspace is about to be cleared, or the pane to be destroyed: let go of logs and stop loading.
    virtual void OnClearing() {}
    /// The workspace has been cleared.
    virtual void OnCleared() {}
    /// The notices that the frame does not serve itself, such as those about sessions; on the window's thread.
    virtual void OnNotice(const Notice&) {}
};

}  // namespace ql
