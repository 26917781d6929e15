#include "app/startup/Installation.h"

namespace ql {
namespace {

constexpr const char* kStatus = "Status";
constexpr const char* kDataSaved = "Data saved";

const Home& Prepared(const Home& home) {
    home.Prepare();
    return home;
}

TraceSettings ReadTraceSettings(const CRegProfile& settings) {
    const int32_t severity = settings.GetInt("Options", "Severity", 0);
    const bool isLevel = severity >= 0 && severity <= static_cast<int32_t>(TraceLevel::Fatal);
    return {.compress = settings.GetInt("Options", "CompressLog", 1) == 1,
            .severity = static_cast<TraceLevel>(isLevel ? severity : 0)};
}

}  // namespace

Installation::Installation(const Home& folders, std::string programName)
    : home(Prepared(folders)),
      settings(home.SettingsFile()),
      trace(home.TraceFile(), std::move(programName), ReadTraceSettings(settings)) {}

std::optional<DataStatus> Installation::ReadDataStatus() const {
    if (!settings.Has(kStatus, kDataSaved)) return std::nullopt;
    return static_cast<DataStatus>(settings.GetInt(kStatus, kDataSaved, static_cast<int32_t>(DataStatus::Unsaved)));
}

void Installation::WriteDataStatus(DataStatus status) {
    settings.WriteInt(kStatus, kDataSaved, static_cast<int32_t>(status));
}

}  // namespace ql
