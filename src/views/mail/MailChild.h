// The mail and news view as one of the content pane's views of a log.
#pragma once

#include "views/content/ContentKinds.h"

namespace ql {

class CMailView;
class SessionLogFolder;

class MailChild final : public ContentChild {
public:
    MailChild(SessionLogFolder& logs, bool news, QWidget* parent = nullptr);

    bool ShowLog(SessionFile& log, const ShownLog& shown) override;
    bool IsBuilding() const override;
    void ClearContent() override;
    /// The header lines, then the body as text.
    void Print(QPrinter& printer) override;
    bool CanDo(EditCommand command) const override;
    void Do(EditCommand command) override;
    std::optional<int> ZoomLevel() const override;
    void SetZoom(int level) override;
    void SetTextFont(const QFont& font) override;

    CMailView& View() const { return *m_view; }

private:
    CMailView* const m_view;
};

/// Makes the mail and the news view; the pane's other kinds are not made here.
std::unique_ptr<ContentChild> MakeMessageView(SessionLogFolder& logs, PaneKind kind, QWidget* parent);

}  // namespace ql
