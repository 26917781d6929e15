#include "app/support/TestApp.h"

namespace ql {

TestApp::TestApp() {
    CRegProfile(home.SettingsFile()).WriteString("Driver", "Adapters", Format("file:%s", folder / "traffic.pcap"));
}

TestApp::~TestApp() {
    app.reset();
    Clock::Reset();
}

CKTAApp& TestApp::Start(CommandLine line) {
    app.reset();
    app = std::make_unique<CKTAApp>(home, std::move(line), *this);
    return *app;
}

void TestApp::Replay(const test::Frames& frames) {
    test::WritePcap(folder / "traffic.pcap", frames);
    app->GetTracing().StartTracing(Rereading::ReadAgain);
    if (!Eventually([this] { return app->GetTracing().State() == TracingState::Stopped; })) {
        throw Error("The replay did not end");
    }
}

test::Frames WebPage(std::string_view path, int client) {
    // Past the last port it starts again above the well-known ones, which would be taken for servers.
    static uint16_t port = 40000;
    if (port == UINT16_MAX) port = 1023;
    const std::string page = Format("<html><head><title>%s</title></head><body>Hello</body></html>", path);
    return test::TcpScript(test::At(Format("10.0.0.%d", client), ++port), test::At("10.0.0.80", 80))
        .Handshake()
        .Client(Format("GET %s HTTP/1.1\r\nHost: www.example\r\n\r\n", path))
        .Server(Format("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %u\r\n\r\n%s", page.size(), page))
        .Close()
        .frames;
}

test::Frames operator+(test::Frames first, const test::Frames& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace ql
