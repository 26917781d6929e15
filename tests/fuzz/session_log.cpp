// A session log file: the input is all that follows the header's length field.
#include "store/log/SessionFile.h"
#include "store/log/SessionLogFolder.h"
#include "support/TestHome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    static TestHome home;
    static SessionLogFolder logs(home.workspace.LogFolder(), CBlowfish("key"), home.notices);
    if (!MakePrivateFolder(logs.GetPath(0).parent_path())) return 0;

    const SessionFileHeader header;
    ByteBuffer bytes = ToBuffer(BytesOf(header).first(offsetof(SessionFileHeader, unused2)));
    Append(bytes, {data, size});
    WriteText(logs.GetPath(0), AsText(bytes));

    SessionFile file(logs);
    if (file.OpenById(0) != LogOpenResult::Opened) return 0;
    for (bool more = file.FirstRecord(); more; more = file.NextRecord()) {
        std::array<uint8_t, 11> part{};
        file.ReadRecordData(file.GetRecordLength() / 2, part);
        file.ReadRecord();
        file.GetChildId();
    }
    if (file.SeekRecord(file.GetIndexEntry(kAlertIndexSlot).value_or(0))) file.ReadValue<SessionAddressBlock>();
    file.TestDigest();
    file.CutTornRecord();
    file.Crypt(LogFlag::kSigned | LogFlag::kEnciphered);
    file.CloseAndDelete();
    return 0;
}
