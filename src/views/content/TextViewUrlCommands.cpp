// The content pane's commands that file the shown web page under URL categories.
#include "app/KTAApp.h"
#include "controls/CommandSet.h"
#include "dialogs/UrlCategoryDlgs.h"
#include "views/content/HtmlView.h"
#include "views/content/TextView.h"

namespace ql {

void CTextView::AddUrlCategoryCommands() {
    const auto page = [this]() -> const std::pair<UrlRecord, bool>* {
        if (m_content != Content::Child || m_childKind != PaneKind::Html || !m_blockSubject) return nullptr;
        const auto& record = static_cast<const CHTMLView*>(Child(PaneKind::Html))->PageUrlRecord();
        return record ? &*record : nullptr;
    };
    QAction* categories = m_commands->Add(
        {.text = "Define URL Cate&gories...",
         .right = Command::UrlCategories,
         .icon = "rules",
         .tip = "File the page's site and path under URL categories",
         .run =
             [this, page] {
                 if (const auto* shown = page()) {
                     RunDefineUrlCategories(m_app,
                                            SubjectOfUrl(shown->first, shown->second, m_blockSubject->server,
                                                         m_app.Data().servers, m_app.Data().miscTexts),
                                            this);
                 }
             },
         .enabled = [this, page] { return page() && !m_app.IsViewing(); }});
    QAction* blocker =
        m_commands->Add({.text = "D&efine URL Blocker by Categories...",
                         .right = Command::DefineUrlBlocker,
                         .icon = "blocked",
                         .tip = "Block the categories of this page for its client",
                         .run =
                             [this, page] {
                                 if (const auto* shown = page()) {
                                     RunDefineUrlBlocker(m_app, m_blockSubject->event, m_blockSubject->client,
                                                         shown->first, shown->second, this);
                                 }
                             },
                         .enabled =
                             [this, page] {
                                 if (!page() || m_app.IsViewing()) return false;
                                 const EventId event = m_blockSubject->event;
                                 return !IsBuiltInEvent(event) && !m_app.GetEngine().rules.IsEventDeleted(event);
                             }});
    m_childMenu << nullptr << categories << blocker;
}

}  // namespace ql
