// One page of the options sheet: it loads its values when the sheet opens, checks them, and stores them on OK.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/OptionChanges.h"
#include "core/Options.h"

namespace ql {

class CKTAApp;

/// What the pages store, written in one go once every page has stored its part.
struct PageStore {
    Options& options;
    /// The settings that are no application option.
    std::vector<CRegProfile::Change> settings;
    /// The definition in force, with the flags that take effect at once.
    NetworkDefinition network;
    OptionChanges changes;
    /// Run once the write has succeeded.
    std::vector<std::function<void()>> afterWrite;
};

class OptionsPage : public QWidget {
public:
    using QWidget::QWidget;

    /// Why the page may not be left as it stands, with the focus put on the fault; nothing when it may.
    virtual std::optional<QString> Refusal() { return std::nullopt; }
    /// The values go into the options in memory and into the store; only after every page passed Refusal.
    virtual void Store(PageStore& store) = 0;
};

}  // namespace ql
