#include "rules/db/RulesFile.h"

#include "core/Settings.h"
#include "core/Trace.h"
#include "core/Workspace.h"
#include "platform/Account.h"
#include "platform/Process.h"
#include "rules/db/Schema.h"

namespace ql {
namespace {

constexpr std::string_view kPasswordSection = "Security";
constexpr std::string_view kPasswordSetting = "RulesPassword";
constexpr std::string_view kDefaultPassword = "qlombix";

// In effect no limit: an upgrade is never cut short.
constexpr Duration kUpgradePatience = 24h;

void TraceMissing(std::string_view source, std::string_view column) {
    if (!column.empty()) {
        TraceWrite("Rules.mdb: (%s) Exception reading field \"%s\"\r\n", source, column);
    } else if (IsRulesView(source)) {
        TraceWrite("Rules.mdb: Exception opening QueryDef \"%s\"\r\n", source);
    } else {
        TraceWrite("Rules.mdb: Exception opening Recordset \"%s\"\r\n", source);
    }
}

bool HasVersionTable(const Database& database) {
    try {
        if (HasTable(database, "Version")) return true;
        // An emptied file opens with any password, and is no older layout.
        if (!database.QueryInt("SELECT 1 FROM sqlite_master")) throw Error("the file is empty");
        return false;
    } catch (const Error& error) {
        TraceWrite("Error reading Rules Database: %s\r\n", error.what());
        throw;
    }
}

int64_t ReadVersion(const Database& database) {
    try {
        const std::optional<int64_t> version = database.QueryInt("SELECT QZVersion FROM Version");
        if (!version) throw Error("its table Version is empty");
        return *version;
    } catch (const Error& error) {
        TraceWrite("Can't get Version from Rules Database: %s\r\n", error.what());
        throw;
    }
}

}  // namespace

RulesFile::RulesFile(const Workspace& workspace, const CRegProfile& settings, Path updater)
    : m_workspace(workspace),
      m_settings(settings),
      m_updater(updater.empty() ? OwnProgramPath().parent_path() / "dbupdate" : std::move(updater)) {}

std::string RulesFile::Password() const {
    return m_settings.GetString(kPasswordSection, kPasswordSetting, kDefaultPassword);
}

bool RulesFile::CreateIfMissing() const {
    const Path path = m_workspace.RulesFile();
    std::error_code error;
    if (std::filesystem::exists(path, error) || error) return false;

    // Built aside, so that a crash leaves no half-made policy. A journal left from another file must not meet this one.
    const Path staged = Path(path) += StagedFile::kSuffix;
    for (const Path& stale : {staged, Path(staged) += "-journal", Path(path) += "-journal"}) {
        std::filesystem::remove(stale, error);
    }
    {
        Database database(staged, Database::Mode::Create, Password());
        Transaction transaction(database);
        CompleteRulesSchema(database);
        AddFirstPolicy(database);
        transaction.Commit();
    }
    std::filesystem::rename(staged, path, error);
    if (error) throw Error(Format("Cannot create %s: %s", path, error.message()));
    return true;
}

std::unique_ptr<Database> RulesFile::Connect() const {
    const auto mode = m_workspace.IsViewing() ? Database::Mode::ReadOnly : Database::Mode::ReadWrite;
    try {
        return std::make_unique<Database>(m_workspace.RulesFile(), mode, Password(), TraceMissing);
    } catch (const Error& error) {
        TraceWrite("Can't open Rules Database: %s\r\n", error.what());
        throw;
    }
}

std::unique_ptr<Database> RulesFile::Open() const {
    std::unique_ptr<Database> database = Connect();
    if (CheckVersion(*database)) return database;

    database.reset();
    RunDBUpdate();
    database = Connect();
    if (!CheckVersion(*database))
        throw Error(Format("The upgrade left %s at its old version", m_workspace.RulesFile()));
    return database;
}

// True when the file is current, false when it is older.
bool RulesFile::CheckVersion(const Database& database) const {
    int64_t version = 0;
    try {
        if (!HasVersionTable(database)) {
            TraceWrite("Old version of Rules Database found.\r\n");
            return false;
        }
        version = ReadVersion(database);
    } catch (const Error& error) {
        throw Error(Format("Cannot read the version of %s: %s", m_workspace.RulesFile(), error.what()));
    }
    if (version == kRulesVersion) return true;

    TraceWrite("Version does not match; QZ3 Version: %d, RULES.MDB Version: %d\r\n", kRulesVersion, version);
    if (version < kRulesVersion) return false;
    throw Error(Format("%s is of version %d, newer than the version %d that this program reads",
                       m_workspace.RulesFile(), version, kRulesVersion));
}

void RulesFile::RunDBUpdate() const {
    if (m_workspace.IsViewing()) {
        throw Error(Format("%s is of an older version, and a viewed workspace is not changed: run dbupdate on it",
                           m_workspace.RulesFile()));
    }
    const bool asService = ImpersonatedAccount().has_value();
    TraceWrite(asService ? "Starting DBUpdate as service\r\n" : "Starting DBUpdate\r\n");

    ProgramCall call{.program = m_updater, .arguments = {"/AUTOEXIT"}, .input = {}};
    if (asService) call.arguments.emplace_back("/QZSERVICE");
    call.arguments.push_back(m_workspace.Folder());
    const ProgramResult result = RunProgram(call, kUpgradePatience);
    if (!result.Succeeded()) throw Error(Format("Cannot upgrade %s: %s", m_workspace.RulesFile(), Trim(result.output)));
}

void RulesFile::Upgrade() const {
    const std::unique_ptr<Database> database = Connect();
    Transaction transaction(*database);
    CheckVersion(*database);
    CompleteRulesSchema(*database);
    transaction.Commit();
}

void StoreDefaultRulesPassword(CRegProfile& settings) {
    if (!settings.Has(kPasswordSection, kPasswordSetting)) {
        settings.WriteString(kPasswordSection, kPasswordSetting, kDefaultPassword);
    }
}

}  // namespace ql
