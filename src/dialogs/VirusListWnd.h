// The list of the viruses that the virus engine can detect, in a floating window. The names come from the virus
// check's thread in batches, so that millions of them neither hold up the window nor the mail checks.
#pragma once

#include <QAbstractListModel>
#include <memory>
#include <string>
#include <vector>

#include "controls/QZMiniFrameWnd.h"

namespace ql {

class CKTAApp;
class VirusNameList;

/// The texts of the engine's information flags that are set, in the order shown.
std::vector<std::string> VirusFlagTexts(uint32_t flags);

struct VirusEntry {
    std::string name;
    uint32_t flags = 0;
};

class VirusListModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void Append(std::vector<VirusEntry> batch);
    const VirusEntry& At(int row) const { return m_entries.at(static_cast<size_t>(row)); }

private:
    std::vector<VirusEntry> m_entries;
};

class CVirusHelpWnd final : public CQZMiniFrameWnd {
public:
    CVirusHelpWnd(CKTAApp& app, QWidget* owner);
    ~CVirusHelpWnd() override;

    /// Asks the virus check's thread for the names; once is enough for the window's life.
    void RequestList();
    /// The last batch ends the list; an empty list then says why.
    void AddVirusNames(std::vector<VirusEntry> batch, bool last = false);
    const VirusListModel& Model() const { return *m_model; }
    /// Whether it has something to show: names, or why there are none.
    bool HasAnswer() const { return m_model->rowCount() > 0 || m_listed; }
    /// The details of the selected virus beside the mouse.
    void ShowInformation();

private:
    struct Pending;

    CKTAApp& m_app;
    std::shared_ptr<Pending> m_pending;
    VirusListModel* const m_model;
    VirusNameList* const m_list;
    bool m_requested = false;
    bool m_listed = false;
};

/// Creates the window on first use, under the owner, and brings it forward once it lists something or has listed
/// nothing.
void RunVirusList(CKTAApp& app, QWidget* owner);

}  // namespace ql
