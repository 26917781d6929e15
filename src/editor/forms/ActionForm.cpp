// The form of an action: the kinds to tick on the left, the fields of the ticked ones on the right.
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/PlainText.h"
#include "core/Options.h"
#include "editor/forms/RowForm.h"
#include "editor/widgets/Inputs.h"
#include "editor/widgets/KindPanel.h"

namespace ql {
namespace {

// The kinds that most actions are made of come first; the others follow by name.
std::vector<KindInfo> KindsByUse() {
    constexpr ActionKind kCommon[] = {ActionKind::Block, ActionKind::Message, ActionKind::EMail, ActionKind::Log};
    std::vector<KindInfo> kinds(AllActionKinds().begin(), AllActionKinds().end());
    std::ranges::sort(
        kinds, {}, [&](const KindInfo& info) { return std::pair(std::ranges::find(kCommon, info.kind), info.label); });
    return kinds;
}

QString RemarkOn(ActionKind kind, const Options& options) {
    if (kind == ActionKind::EMail) {
        return options.useSmtp ? "Sent through the mail server " + DisplayLine(options.smtpServer.Get()) + '.'
                               : "Handed to this computer's sendmail.";
    }
    if (kind == ActionKind::Block) return "\"Default Blocking Message\" stands for the text set in the options.";
    return MakeActionType(kind)->Fields().empty() ? "Its folder and period are set in the options." : "";
}

class ActionForm final : public RowForm {
public:
    ActionForm(QWidget* parent, const Editing& editing, const ActionRow& action)
        : RowForm(parent, editing, action.IsSpecial() ? "Built-in Alert" : "Action", action.id), m_action(action) {
        AddName(&PolicyDraft::actions, action)->setReadOnly(action.IsSpecial());
        NoteUses(CountedTable::Actions, action.id);

        auto* sheet = new QWidget;
        auto* stack = new QVBoxLayout(sheet);
        stack->addWidget(m_empty);
        for (const KindInfo& info : KindsByUse()) {
            const bool has = action.kinds.contains(info.kind);
            m_kinds->Add(FromUtf8(info.label), static_cast<int64_t>(info.kind), has);
            m_panels[info.kind] = new KindPanel(info.kind, has ? action.kinds.at(info.kind) : StartingValues(info.kind),
                                                RemarkOn(info.kind, editing.context.options));
            // Hidden from the start: a sheet laid out with all of them would keep its scroll bar.
            m_panels[info.kind]->setVisible(has);
            stack->addWidget(m_panels[info.kind]);
        }
        stack->addStretch();
        m_scroll->setWidget(sheet);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFocusPolicy(Qt::NoFocus);

        const int character = fontMetrics().horizontalAdvance('0');
        m_kinds->setObjectName(FieldKey::kKinds);
        m_kinds->setFixedWidth(30 * character);
        m_kinds->setMinimumHeight(m_kinds->sizeHint().height());
        setMinimumWidth(120 * character);
        Body().addWidget(InRow({m_kinds, m_scroll}), 1);

        connect(m_kinds, &QListWidget::itemChanged, this, &ActionForm::Reveal);
        FocusFirstTicked();
    }

private:
    KindPanel* PanelOf(int64_t kind) const { return m_panels.at(static_cast<ActionKind>(kind)); }

    void FocusFirstTicked() {
        const std::vector<int64_t> ticked = m_kinds->Ticked();
        m_kinds->setFocus();
        if (!ticked.empty()) PanelOf(ticked.front())->FocusField();
    }

    // Once the panel has been laid out.
    void Reveal(QListWidgetItem* item) {
        if (item->checkState() != Qt::Checked) return;
        KindPanel* panel = PanelOf(CheckList::ValueOf(*item));
        QTimer::singleShot(0, panel, [this, panel] {
            m_scroll->ensureVisible(0, panel->geometry().bottom(), 0, 0);
            m_scroll->ensureVisible(0, panel->y(), 0, 0);
        });
    }

    void Adapt() override {
        const std::vector<int64_t> ticked = m_kinds->Ticked();
        m_empty->setVisible(ticked.empty());
        for (const auto& [kind, panel] : m_panels) {
            panel->setVisible(std::ranges::count(ticked, static_cast<int64_t>(kind)) != 0);
            panel->Adapt();
        }
    }

    EditOutcome Put(PolicyDraft& trial) const override {
        ActionRow action{.id = m_action.id, .specId = m_action.specId, .name = Name()};
        for (const int64_t kind : m_kinds->Ticked())
            action.kinds[static_cast<ActionKind>(kind)] = PanelOf(kind)->Values();
        return PutAction(trial, std::move(action));
    }

    const ActionRow m_action;
    CheckList* m_kinds = new CheckList(static_cast<int>(AllActionKinds().size()));
    QScrollArea* m_scroll = new QScrollArea;
    QLabel* m_empty = NoteLabel("Tick on the left what is to happen. With nothing ticked, the action does nothing.");
    std::map<ActionKind, KindPanel*> m_panels;
};

}  // namespace

EditedId EditAction(QWidget* parent, const Editing& editing, const ActionRow& action, const SaveDraft& save) {
    return ActionForm(parent, editing, action).Run(save);
}

}  // namespace ql
