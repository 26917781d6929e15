// A console client of our own for the tests: it announces itself on the activation socket, writes each message that
// it receives as a line of its log (kind, code, argument, size and the data's first 48 bytes, in hexadecimal), and
// once it has the login record sends each line "CODE [NAME]" that is appended to its request file.
#pragma once

#include <sys/stat.h>

#include <fstream>

#include "app/startup/SingleInstance.h"
#include "core/Home.h"
#include "platform/Process.h"
#include "platform/support/TempFolder.h"

namespace ql::test {

constexpr std::string_view kConsoleClient = R"(#!/usr/bin/env python3
import os, select, socket, struct, sys
log = open(sys.argv[2], "a", buffering=1)
log.write("pid %d key %s args %s\n" % (os.getpid(), os.environ.get("QUENDERLANE_LINK_KEY"), " ".join(sys.argv[3:])))
requests = os.environ.get("CONSOLE_REQUESTS", "")
link = socket.socket(socket.AF_UNIX)
link.connect(sys.argv[1])
link.sendall(struct.pack("<4I", 0, 13, 0, 0))
def exactly(size):
    data = b""
    while len(data) < size:
        part = link.recv(size - len(data))
        if not part:
            sys.exit(0)
        data += part
    return data
linked, sent = False, 0
while True:
    if linked and os.path.exists(requests):
        lines = open(requests).read().split("\n")[:-1]
        for line in lines[sent:]:
            code, _, name = line.partition(" ")
            data = name.encode() + b"\0" if name else b""
            link.sendall(struct.pack("<4I", 0, int(code), 0, len(data)) + data)
        sent = len(lines)
    if not select.select([link], [], [], 0.05)[0]:
        continue
    kind, code, argument, size = struct.unpack("<4I", exactly(16))
    data = exactly(size)
    log.write("%d %d %d %d %s\n" % (kind, code, argument, size, data[:48].hex()))
    linked = linked or (kind, code) == (1, 1)
)";

/// The client in a folder, for the home whose activation socket it uses.
struct ConsoleClient {
    ConsoleClient(const Path& folder, const Home& home) : folder(folder), home(home) {
        WriteText(folder / "qzcc", kConsoleClient);
        chmod((folder / "qzcc").c_str(), 0700);
    }

    ProgramCall Call() const {
        return {.program = folder / "qzcc",
                .arguments = {(home.RuntimeFolder() / "KTA_App_Activate").string(), (folder / "client.log").string(),
                              "_w1", "_k"},
                .environment = {"QUENDERLANE_LINK_KEY=0A00FF7801020304",
                                "CONSOLE_REQUESTS=" + (folder / "requests").string()}};
    }

    std::string Log() const { return ReadText(folder / "client.log"); }
    bool Logged(std::string_view line) const { return Log().find(line) != std::string::npos; }
    bool IsLinked() const { return Logged("1 1 0 1040 "); }

    /// Has the client send the request, once it is linked.
    void Ask(ActivationCode code, std::string_view name = {}) const {
        std::ofstream(folder / "requests", std::ios::app)
            << static_cast<uint32_t>(code) << (name.empty() ? "" : " ") << name << '\n';
    }

    Path folder;
    const Home& home;
};

}  // namespace ql::test
