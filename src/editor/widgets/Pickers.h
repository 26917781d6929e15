// Drop-down lists of definitions, beside which a missing one can be made and the chosen one edited.
#pragma once

#include <QWidget>
#include <functional>

#include "editor/Editing.h"

class QComboBox;
class QPushButton;

namespace ql {

class Picker : public QWidget {
    Q_OBJECT

public:
    /// kUnsavedId while nothing is chosen.
    virtual int32_t Chosen() const;
    void Choose(int32_t id);
    /// After the draft has changed; the choice stays.
    void Reload();

signals:
    void DraftChanged();

protected:
    struct Entry {
        int32_t id;
        std::string text;
        std::string detail{};
    };
    struct Maker {
        QString text;
        std::function<EditedId()> make;
    };

    explicit Picker(const Editing& editing);

    /// Several makers form a menu.
    void SetUp(const std::vector<Maker>& makers, int32_t chosen);
    virtual std::vector<Entry> Entries() const = 0;
    virtual bool CanEdit(int32_t id) const = 0;
    virtual EditedId Edit(int32_t id) = 0;

    const Editing m_editing;
    QComboBox* const m_list;

private:
    void Take(EditedId id);

    QPushButton* const m_new;
    QPushButton* const m_edit;
};

/// Also takes stations that are typed in.
class StationPicker final : public Picker {
public:
    StationPicker(const Editing& editing, NetObjectId chosen, const QString& placeholder);

    int32_t Chosen() const override;
    /// Adds what was typed in to that draft. kUnsavedId when it makes no sense.
    NetObjectId Resolve(PolicyDraft& policy) const;

private:
    std::vector<Entry> Entries() const override;
    bool CanEdit(int32_t id) const override { return m_editing.policy.netObjects.Find(id); }
    EditedId Edit(int32_t id) override;
    EditedId AddSeenStation();
};

class ServicePicker final : public Picker {
public:
    /// Stands for all the services that events watch.
    static constexpr ServiceId kWatched = 0;

    /// Lists the services that offer a condition of that list.
    ServicePicker(const Editing& editing, ServiceId chosen, EventType list);

private:
    std::vector<Entry> Entries() const override;
    bool CanEdit(int32_t id) const override { return m_editing.policy.services.Find(id); }
    EditedId Edit(int32_t id) override;

    const ServiceId m_first;
    const EventType m_offering;
};

class ActionPicker final : public Picker {
public:
    ActionPicker(const Editing& editing, ActionId chosen);

private:
    std::vector<Entry> Entries() const override;
    bool CanEdit(int32_t id) const override { return m_editing.policy.actions.Find(id); }
    EditedId Edit(int32_t id) override;

    const ActionId m_first;
};

}  // namespace ql
