// The table and list files. The first byte chooses the table; what loads must take more entries, and save
// to a file that loads again.
#include <cstdlib>

#include "protocols/addresses/AddrTable.h"
#include "store/lists/AlertList.h"
#include "store/lists/NewActivityList.h"
#include "store/lists/ViolationList.h"
#include "store/log/SessionLogFolder.h"
#include "store/tables/LoginUserTable.h"
#include "store/tables/OtherServicesTable.h"
#include "store/tables/StationTable.h"
#include "store/tables/TextTable.h"
#include "support/TestHome.h"

namespace ql {
namespace {

struct Tables {
    Tables() { home.settings.SetReadOnly(); }

    TestHome home;
    CMyNetwork network{home.settings};
    CStationTable stations{StationSide::Client, network, home.options, home.notices};
    CTextTable texts{TextTableKind::UserNames};
    CLoginUserTable logins;
    COtherServicesTable services;
    AlertList alerts{home.settings};
    ViolationList violations{home.options};
    NewActivityList activity{stations, stations, home.options};
    SessionLogFolder logs{home.workspace.LogFolder(), CBlowfish("test"), home.notices};
    CAddrTable addresses{home.options, logs, stations, stations};
    std::array<SavedTable*, 8> all{&addresses, &stations, &texts, &logins, &services, &alerts, &violations, &activity};

    // Sound files, for the input to damage: hardly any random bytes would get past the first checks.
    std::vector<ByteBuffer> samples = MakeSamples();

    void AddEntries() {
        for (uint8_t i = 1; i <= 3; ++i) {
            logins.SetUser(stations.AddStation({.ip = {10, 0, i, 1}, .amount = 1}), i, LogonKind::RemoteAccess);
            logins.AddValue({texts.GetId(std::string(i, '@'))}, SessionType::Http, i);
            services.AddBytes(OtherServiceKey::OfPort(i, 6), i);
            alerts.AddAlert({AlertSource::System, 0, "action", "message"});
            addresses.AddAddress(std::string(i, 'a'));
            addresses.AddAddress(std::string(i, 'a') + "@example");
            SecViolRecord record;
            record.kind = ViolationKindAt(i);
            violations.OnNewViolation(record);
        }
    }

    std::vector<ByteBuffer> MakeSamples() {
        AddEntries();
        std::vector<ByteBuffer> files;
        for (const SavedTable* table : all) files.push_back(table->Save());
        return files;
    }
};

// Each three bytes of the input are a position and the byte to put there.
ByteBuffer Damaged(ByteBuffer file, ByteView edits) {
    for (; edits.size() >= 3; edits = edits.subspan(3)) file[(edits[0] << 8 | edits[1]) % file.size()] = edits[2];
    return file;
}

void Exercise(Tables& tables, SavedTable& table, ByteView file) {
    for (SavedTable* each : tables.all) each->Clear();
    if (!table.Load(file)) return;
    tables.AddEntries();
    if (!table.Load(table.Save())) std::abort();
}

}  // namespace
}  // namespace ql

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ql::Tables tables;
    if (size == 0) return 0;
    const size_t chosen = data[0] % tables.all.size();
    const ql::ByteView input(data + 1, size - 1);
    ql::Exercise(tables, *tables.all[chosen], input);
    ql::Exercise(tables, *tables.all[chosen], ql::Damaged(tables.samples[chosen], input));
    return 0;
}
