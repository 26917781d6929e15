// The analyzer thread's time for a web-like mix of frames, from the pages to parsers that do nothing.
#include <cstdio>

#include "capture/decode/PacketDispatcher.h"
#include "capture/support/CaptureRig.h"
#include "platform/ThreadTimes.h"

int main() {
    using namespace ql;
    using namespace ql::test;
    constexpr size_t kFrames = 770'000;
    constexpr uint16_t kConnections = 200;

    Frames frames;
    for (uint16_t i = 0; i < kConnections; ++i) {
        TcpScript script(At("10.0.0.1", 40000 + i), At("10.0.0.2", 80));
        script.Handshake().Client(std::string(100, 'q')).Server(std::string(17'000, 'a')).Close();
        frames.insert(frames.end(), script.frames.begin(), script.frames.end());
    }

    CaptureRig rig;
    rig.Open({});
    rig.recentActivity.StartThread();
    PacketDispatcher dispatcher(rig.context, rig.grabber, rig.users, [](ParserId, PacketBatch) { return size_t{0}; });
    ThreadTimes used;
    WorkerThread analyzer = StartThread("Analyzer", [&](const std::stop_token& stop) {
        while (dispatcher.ServeNextPage(stop)) continue;
        used = CurrentThreadTimes();
    });

    size_t bytes = 0;
    for (size_t i = 0; i < kFrames; ++i) {
        while (i % 128 == 0 && !rig.grabber.WaitForRoom(1s)) continue;
        CaptureRecord record = RecordOf(frames[i % frames.size()]);
        record.fromFile = true;
        record.transportChecksum = ChecksumVerdict::Right;  // the driver sums it as it stores the frame
        rig.grabber.StorePacket(record);
        bytes += frames[i % frames.size()].size();
    }
    rig.grabber.Flush();
    rig.grabber.Pages().WaitUntilRead(kForever, {});
    analyzer.Stop();
    std::printf("%zu frames, %zu MB: %ld ms in user mode, %ld ms in the kernel\n", kFrames, bytes / 1'000'000,
                used.user.count(), used.kernel.count());
}
