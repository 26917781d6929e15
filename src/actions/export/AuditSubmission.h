// An alert as the audit product wants it, and the library that takes it there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "actions/export/AuditInterface.h"
#include "outbox/FailureTrace.h"
#include "platform/Module.h"
#include "platform/Process.h"

namespace ql {

class AlertTexts;

struct AuditSubmission {
    std::string host;
    uint16_t port = 0;
    bool monitor = false;
    AuditSubmitRecord record{};
    std::vector<std::pair<const char*, std::string>> fields;
};

// Fills the record and the fields.
AuditSubmission DescribeForAudit(const AlertTexts& alert, uint8_t severity, std::string_view category,
                                 std::string_view message);

// For one thread. The library is looked for again at each submission until it is there.
class AuditLibrary {
public:
    // Without a folder, the one that holds the program.
    explicit AuditLibrary(Path folder = {}) : m_folder(std::move(folder)) {}

    void Submit(const AuditSubmission& submission);

private:
    void Load();

    Path m_folder;
    std::optional<Module> m_module;
    AuditSubmitFunction* m_submit = nullptr;
    FailureTrace m_failures;
};

}  // namespace ql
