#include "capture/support/CaptureRig.h"

#include <gtest/gtest.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include "capture/decode/PacketDispatcher.h"

namespace ql::test {

CaptureRig::CaptureRig()
    : context{.settings = home.settings,
              .options = home.options,
              .driver = policy.driver,
              .rules = policy.rules,
              .engines = policy.engines,
              .network = policy.network,
              .clients = policy.clients,
              .servers = policy.servers,
              .userNames = userNames,
              .miscTexts = miscTexts,
              .loginUsers = loginUsers,
              .otherServices = otherServices,
              .recentActivity = recentActivity,
              .trees = trees,
              .logs = logs,
              .actions = actions,
              .violations = *this,
              .notices = home.notices,
              .tcpCounters = tcpCounters} {}

void CaptureRig::Open(const Frames& frames) {
    const Path file = home.workspace.LogFolder() / "test.pcap";
    WritePcap(file, frames);
    policy.rules.Initialize();
    grabber.StartCapture({"file:" + file.string()});
}

void CaptureRig::ReadToEnd() {
    const size_t endedBefore = home.notices.Of<notice::CaptureEnded>().size();
    grabber.StartTracing();
    ASSERT_TRUE(Eventually([&] { return home.notices.Of<notice::CaptureEnded>().size() > endedBefore; }));
}

std::vector<CaptureRig::Posted> CaptureRig::Replay(const Frames& frames, const std::function<void()>& whenOpen) {
    Open(frames);
    policy.driver.SetGVCPAgents(true);
    if (whenOpen) whenOpen();
    return Dispatch([this] { ReadToEnd(); });
}

std::vector<CaptureRig::Posted> CaptureRig::ReplayLive(const std::string& interfaceName, const Frames& frames) {
    policy.rules.Initialize();
    grabber.StartCapture({interfaceName});
    return Dispatch([&] {
        grabber.StartTracing();
        const Descriptor sender(socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0));
        const sockaddr_ll out{.sll_family = AF_PACKET,
                              .sll_ifindex = static_cast<int>(if_nametoindex(interfaceName.c_str())),
                              .sll_halen = 6};
        for (const ByteBuffer& frame : frames) {
            ASSERT_EQ(sendto(sender.Number(), frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&out),
                             sizeof out),
                      static_cast<ssize_t>(frame.size()));
        }
        ASSERT_TRUE(Eventually([&] { return grabber.GetFrameCounts().analysed >= frames.size(); }));
    });
}

std::vector<CaptureRig::Posted> CaptureRig::Dispatch(const std::function<void()>& feed) {
    std::vector<Posted> posted;
    PacketDispatcher dispatcher(context, grabber, users, [&](ParserId parser, PacketBatch batch) {
        for (const PacketPtr& packet : batch.packets) {
            posted.push_back({parser, *packet, std::string(AsText(packet->payload))});
        }
        return size_t{0};
    });
    WorkerThread thread = StartThread("Dispatcher", [&](const std::stop_token& stop) {
        while (dispatcher.ServeNextPage(stop)) continue;
    });
    feed();
    grabber.Pages().WaitUntilRead(kForever, {});
    grabber.StopCapture();
    thread.Stop();
    grabber.Pages().ReleaseAllPages();
    recentActivity.Flush();
    return posted;
}

std::string CaptureRig::UserAt(const Host& client) const {
    const auto login = loginUsers.FindUser(policy.clients.FindStation(client.address, client.mac));
    return login ? userNames.GetText(login->user) : "";
}

}  // namespace ql::test
