#include "controls/support/AppFixture.h"

#include "platform/Database.h"

namespace ql::test {

Frames SmallCapture() {
    TcpScript telnet(At("10.0.0.5", 4001), At("10.0.0.23", 23));
    telnet.Handshake().Server("login: ").Client("alice\r\n").Server("Welcome <b>home</b> & goodbye\r\n").Close();
    TcpScript ftp(At("10.0.0.6", 4002), At("10.0.0.21", 21));
    ftp.Handshake().Server("220 Ready\r\n").Client("USER bob\r\n").Server("230 Logged in\r\n").Close();
    return telnet.frames + WebPage("/index.html", 5) + ftp.frames;
}

void AddUser(CKTAApp& app, const std::string& name, const std::string& password, const std::vector<EventId>& events) {
    UserRow user{.name = name, .events = events};
    user.SetPassword(password);
    user.WriteToDB(*app.GetEngine().rules.GetFile().Open());
}

void AppFixture::LogOnOrdinaryUser(const std::vector<EventId>& permitted) {
    AddUser(app, "carol", "", permitted);
    ASSERT_EQ(app.User().LogOn("carol", ""), LogonResult::Accepted);
}

}  // namespace ql::test
