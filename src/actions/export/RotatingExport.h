// The base of the exports for log analysers: entries gather in a temporary file, which is moved to the next
// numbered name in the export folder when it holds enough of them or its time has come.
#pragma once

#include "actions/ActionType.h"
#include "core/Options.h"
#include "outbox/FailureTrace.h"
#include "platform/File.h"

namespace ql {

class RotatingExport : public ActionType {
public:
    ~RotatingExport() override { RotatingExport::Stop(); }

    void Execute(const Alert& alert) final;
    std::optional<Duration> GetTimerPeriod(const Options& options) const final;
    void OnTimer() final { Rotate(); }
    void Stop() final;

protected:
    struct Naming {
        std::string_view product;  // in the trace log
        std::string_view temporaryPrefix;
        std::string_view numberedPrefix;
        Options::Export Options::*options;
    };

    RotatingExport(const KindInfo& info, const Naming& naming) : ActionType(info), m_naming(naming) {}

    // Empty when the alert is not exported.
    virtual std::string FormatEntry(const Alert& alert) const = 0;
    // For the trace log, with the reason still in errno.
    virtual std::string DescribeWriteFailure(const Path& temporary) const = 0;

private:
    bool Open(const Path& folder, ActionId id);
    void Rotate();
    Path NextNumberedFile() const;

    const Naming m_naming;
    FailureTrace m_failures;
    Path m_temporary;
    File m_file;  // locked while open, since a reloaded action uses the same name
    int m_count = 0;
    bool m_toldOfMissingFolder = false;
};

}  // namespace ql
