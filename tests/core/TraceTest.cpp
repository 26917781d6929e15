/*
 * Checks the trace log by the text it leaves on disk. The fixture gives each test a temporary
 * folder and a log path in it; a test opens a CTraceLog on that path and then reports through the
 * free functions TraceReport, TraceWrite and TraceHexDump, which reach the open log without being
 * handed it. Where the closing lines matter, the log lives in an inner scope and the file is read
 * after that scope ends.
 */
#include <gmock/gmock.h>

#include "platform/Error.h"
#include "support/TestHome.h"

namespace ql {
namespace {

using testing::HasSubstr;

class Trace : public testing::Test {
protected:
    // Fold moves the clock forward, and the clock outlives the fixture: without the reset the next
    // test would start with shifted time.
    ~Trace() override { Clock::Reset(); }

    /// Reports one line per letter ('.' lets 601 s pass); returns the letters written, with "(run x count)" notes.
    std::string Fold(std::string_view script) {
        // One test calls Fold many times on the same path, so the log of the previous script has
        // to go first.
        remove(file);
        {
            const CTraceLog log(file, "test");
            for (const char step : script) {
                step == '.' ? Clock::Advance(601s) : TraceReport(TraceLevel::Error, "%c", step);
            }
        }
        std::string summary;
        const std::string text = ReadText(file);
        for (const std::string_view line : Split(text, "\r\n")) {
            const std::vector<std::string_view> words = Split(line.substr(line.rfind(" - ") + 3), " ");
            if (line.starts_with("ERR - ")) summary += words[0];
            if (line.starts_with("$$$ - ")) {
                // The third word of a run note is the number of lines in the run, or "message" for
                // a run of one; the last word but one is the count. So "2" and "3" give "(2x3)".
                summary += Format("(%sx%s)", words[2] == "message" ? "1" : words[2], words[words.size() - 2]);
            }
        }
        return summary;
    }

    TempFolder folder;
    Path file = folder / "qz.log";
};

TEST_F(Trace, FoldsRepeatsAndLosesNothing) {
    // The count includes the first showing: ABABAB is written as AB and a note of 3. Runs of one
    // to three lines fold, so ABCDABCD stays whole. A repeat that breaks off is written out, as
    // the last A of ABABAC is, and a pause of 601 s ends a run: in AAA.AB the A after it is
    // written anew.
    const std::pair<const char*, const char*> cases[] = {
        {"AAAAAB", "A(1x5)B"},    {"ABABABC", "AB(2x3)C"},  {"ABCABCABCD", "ABC(3x3)D"},
        {"XYZAAB", "XYZA(1x2)B"}, {"ABAC", "ABAC"},         {"ABCABD", "ABCABD"},
        {"ABABAC", "AB(2x2)AC"},  {"ABCDABCD", "ABCDABCD"}, {"AABB", "A(1x2)B(1x2)"},
        {"AAA", "A(1x3)"},        {"ABA", "ABA"},           {"AAA.AB", "A(1x3)AB"},
        {"ABCAB.D", "ABCABD"},
    };
    for (const auto& [script, expected] : cases) EXPECT_EQ(Fold(script), expected) << script;
}

TEST_F(Trace, FiltersOnlyLevelledLinesAndForgesNone) {
    {
        const CTraceLog log(file, "test", {.severity = TraceLevel::Warning});
        TraceReport(TraceLevel::Message, "hidden");
        // The line break in the argument becomes two spaces, so the text behind it cannot pass for
        // a line of its own. The next call has one argument for two places, and the format itself
        // is logged.
        TraceWrite("host %s\r\n", "a\r\nFTL - forged");
        TraceWrite("%s and %s", 1);
        TraceHexDump(AsBytes("0123456789abcdef\x01xyz"));
    }
    const std::string text = ReadText(file);
    EXPECT_THAT(text, testing::Not(HasSubstr("hidden")));
    EXPECT_THAT(text, HasSubstr(" - host a  FTL - forged\r\n"));
    EXPECT_THAT(text, HasSubstr(" - %s and %s\r\n"));
    // The short row holds 4 bytes: 11 columns of hex and 38 spaces make 49, the same as the 47
    // columns and two spaces of a full row of 16, so the characters line up.
    EXPECT_THAT(text, HasSubstr("66  0123456789abcdef\r\n" + std::string(20, '.') + "01 78 79 7A" +
                                std::string(38, ' ') + ".xyz\r\n"));
    EXPECT_THAT(text, testing::EndsWith("test Stopped\r\n"));
}

TEST_F(Trace, ALargeFileStartsAnew) {
    // 512,000 bytes is the largest file that is still appended to; one byte more and the old text
    // is gone.
    for (const size_t size : {512'000, 512'001}) {
        WriteText(file, std::string(size, 'x'));
        const CTraceLog log(file, "test");
        EXPECT_EQ(ReadText(file).starts_with('x'), size == 512'000);
    }
}

TEST_F(Trace, WritesNoFileThatALinkLeadsTo) {
    WriteText(folder / "passwd", "root:x:0:0\n");
    create_symlink(folder / "passwd", file);
    EXPECT_THAT([&] { const CTraceLog log(file, "test"); }, testing::ThrowsMessage<Error>(HasSubstr("qz.log")));
    // No log is open after the throw, so this line must vanish and not reach the target of the
    // link.
    TraceWrite("lost");
    EXPECT_EQ(ReadText(folder / "passwd"), "root:x:0:0\n");
}

}  // namespace
}  // namespace ql
