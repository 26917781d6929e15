// The display of a log: the first byte chooses layout and format, the rest are the records and the in-memory tail.
#include "app/support/TestApp.h"
#include "views/NodeLabels.h"
#include "views/log/LogReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ql;
    // The application is started once and serves all the inputs.
    static TestApp rig;
    static CKTAApp& app = rig.Start();
    SessionLogFolder& logs = app.Data().logs;
    // The first byte is read below, so an empty input must stop here. The folder must exist before
    // a log is written to it.
    if (size == 0 || !MakePrivateFolder(logs.GetPath(0).parent_path())) return 0;

    const ByteView records(data + 1, size - 1);
    // The choices share bits of one byte: 0xC3 takes the older layout (0x80), limits the log to
    // the input's size (0x40) and shows display 195 % 5 = 0.
    const bool olderLayout = data[0] & 0x80;
    // The log number is 1 for the older layout and 0 for the present one, the same numbers that
    // the files are written under below.
    const LogRequest request{.log = olderLayout,
                             .code = {2 * static_cast<int32_t>(SessionType::Telnet)},
                             .display = static_cast<LogDisplay>(data[0] % 5),
                             .limit = data[0] & 0x40 ? size : kWholeLog,
                             .dump = ToBuffer(records)};
    if (olderLayout) {
        WriteText(logs.GetPath(1).replace_extension("tn"), AsText(records));
    } else {
        // The header is made here and not taken from the input, so the fuzzer's bytes begin at the
        // first record.
        const SessionFileHeader header{.fileId = 0,
                                       .flags = data[0] & (LogFlag::kEnciphered | LogFlag::kHiddenContent)};
        WriteText(logs.GetPath(0), std::string(AsText(BytesOf(header))).append(AsText(records)));
    }

    LogText text;
    const NodeLabels labels(app.Data(), app.GetEngine().ruleTexts);
    LogReader(logs, labels, request, [&](LogLines lines, int) { text.Add(std::move(lines)); }).Read();
    for (size_t line = 0; line < text.LineCount(); ++line) text.Line(line);
    return 0;
}
