// Any file as a session log, in the present layout and in the older one: read, recovered, signed and deleted.
#include "actions/Encryptor.h"
#include "app/recovery/LoggedSession.h"
#include "app/workspace/WorkspaceData.h"
#include "store/log/SessionFile.h"
#include "store/tree/LogFiles.h"
#include "support/TestHome.h"

namespace {

using namespace ql;

// Visits each record and reads it in part and in whole, whatever length it claims.
void ReadRecords(SessionFile& file) {
    for (bool more = file.FirstRecord(); more; more = file.NextRecord()) {
        std::array<uint8_t, 11> part{};
        // Starts half way into the record: one of 8 bytes is asked for 11 from byte 4, which goes
        // past its end.
        file.ReadRecordData(file.GetRecordLength() / 2, part);
        file.ReadRecord();
        file.GetChildId();
    }
    // Without an entry for alerts, position 0 is tried. The value is read only if the seek
    // succeeds.
    if (file.SeekRecord(file.GetIndexEntry(kAlertIndexSlot).value_or(0))) file.ReadValue<SessionAddressBlock>();
}

void TryPresentLayout(WorkspaceData& workspace, std::string_view content) {
    WriteText(workspace.logs.GetPath(0), content);
    // A session that can be recovered from the log must also be fit to queue in a session tree.
    if (const auto record = ReadLoggedSession(workspace, 0)) CTreeMDB(TreeKind::Sessions).QueueSession(*record, 0);

    SessionFile file(workspace.logs);
    // A file that is refused stays on disk until the next input overwrites it.
    if (file.OpenById(0) != LogOpenResult::Opened) return;
    // Reading comes first, while the file is still as the input made it; the steps after it may
    // change the file, and the last one deletes it.
    ReadRecords(file);
    file.TestDigest();
    file.CutTornRecord();
    file.Crypt(LogFlag::kSigned | LogFlag::kEnciphered);
    file.CloseAndDelete();
}

void TryOlderLayout(SessionLogFolder& logs, std::string_view content) {
    const Path path = logs.GetPath(0).replace_extension("msg");
    WriteText(path, content);
    CEncryptor::VerifySignature(path);
    DeleteSessionLog(logs, 0, TreeCode{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TestHome home;
    // Built from parts of the test home, which is declared first and so is also destroyed after
    // it.
    static WorkspaceData workspace(home.workspace, home.settings, home.options, home.notices, {});
    TryPresentLayout(workspace, AsText({data, size}));
    TryOlderLayout(workspace.logs, AsText({data, size}));
    // The workspace outlives the input, so these tables are emptied to keep entries from piling up
    // over a long run.
    for (SavedTable* table :
         std::array<SavedTable*, 4>{&workspace.clients, &workspace.servers, &workspace.userNames, &workspace.miscTexts})
        table->Clear();
    return 0;
}
