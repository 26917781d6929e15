#include "views/support/ViewsFixture.h"

#include <QLineEdit>

#include "views/mail/MailChild.h"

namespace ql::test {

LogId WriteLog(SessionLogFolder& logs, const LogRecords& records, uint32_t flags) {
    SessionFile file(logs);
    EXPECT_TRUE(file.Create());
    for (const auto& [type, data] : records) file.AddRecord(type, AsBytes(data));
    const LogId id = file.GetId();
    file.Close();
    if (flags != 0) {
        EXPECT_TRUE(file.OpenById(id) == LogOpenResult::Opened && file.Crypt(flags));
    }
    return id;
}

std::string Flatten(const LogText& text) {
    std::string lines;
    for (size_t line = 0; line < text.LineCount(); ++line) lines += text.Line(line).text + '\n';
    return lines;
}

ViewsFixture::ViewsFixture(bool withMessageViews)
    : content(new CTextView(app, frame, &window,
                            withMessageViews ? ContentChildFactory([this](PaneKind kind, QWidget* parent) {
                                return MakeMessageView(app.Data().logs, kind, parent);
                            })
                                             : ContentChildFactory())) {
    for (QWidget* page : std::initializer_list<QWidget*>{clients, blocks, active}) pages->addWidget(page);
    window.resize(1200, 600);
    window.setSizes({440, 760});
    Present(window);
}

ViewsFixture::~ViewsFixture() {
    if (!m_live) return;
    app.GetEngine().grabber.StopCapture();
    app.GetEngine().analyzer.Stop();
    app.GetEngine().DrainAlerts();
}

EventRecord ViewsFixture::FtpSession(const std::string& client, int32_t start, LogId log) {
    return {.sessionType = SessionType::Ftp,
            .client = app.Data().clients.AddStation({.name = client}),
            .server = app.Data().servers.AddStation({.name = "files"}),
            .startTime = start,
            .eventId = kEvent,
            .lastTime = start + 1,
            .logId = log};
}

NodeId ViewsFixture::File(const EventRecord& session) {
    SessionTrees& trees = app.Data().trees;
    trees.AddToDBQueue(false, session, TreeFlag::kEnded);
    trees.Flush();
    return trees.Sessions().FindLeafOfLog(session.logId).value_or(kRootNode);
}

NodeId ViewsFixture::Leaf(SessionType type, LogId log) {
    EventRecord session = FtpSession("client", 0, log);
    session.sessionType = type;
    return File(session);
}

LogId ViewsFixture::MessageLog(const std::string& message) {
    SessionFile session(app.Data().logs), child(app.Data().logs);
    session.Create();
    session.AddRecord(LogRecordType::ClientData, AsBytes("DATA\r\n"));
    session.AddChildFile(child);
    child.AddRecord(LogRecordType::ClientMessage, AsBytes(message));
    return child.GetId();
}

QModelIndex ViewsFixture::Row(const QStringList& path) const {
    const QAbstractItemModel& model = *Tree().model();
    QModelIndex index;
    for (const QString& label : path) {
        index = model.index(static_cast<int>(ColumnTexts(model, 0, index).indexOf(label)), 0, index);
        if (!index.isValid()) break;
    }
    return index;
}

void ViewsFixture::Find(QWidget& pane, const QString& text) {
    // The pane's other views have fields of their own, hidden meanwhile.
    const QList<QLineEdit*> fields = pane.findChildren<QLineEdit*>();
    const auto shown = std::ranges::find_if(fields, [](const QLineEdit* field) { return field->isVisible(); });
    ASSERT_NE(shown, fields.end());
    QLineEdit* field = *shown;
    field->setText(text);
    QTest::keyClick(field, Qt::Key_Return);
}

bool ViewsFixture::Shows(std::string_view text) const {
    return WaitFor([&] { return Shown().find(text) != std::string::npos; });
}

template <class T>
void ViewsFixture::PassOn(size_t& passed) {
    const std::vector<T> notices = rig.notices.Of<T>();
    while (passed < notices.size()) active->OnNotice(notices[passed++]);
}

void ViewsFixture::GoLive() {
    m_live = true;
    Engine& engine = app.GetEngine();
    WritePcap(rig.folder / "traffic.pcap", {});
    engine.grabber.StartCapture(app.GetTracing().Adapters(), std::nullopt);
    engine.encryptor.Start();
    engine.executer.Start();
    engine.analyzer.Start();
    QObject::connect(&m_noticePump, &QTimer::timeout, [this] {
        PassOn<notice::SessionShown>(m_passed[0]);
        PassOn<notice::SessionDataDump>(m_passed[1]);
        PassOn<notice::SessionCommandFailed>(m_passed[2]);
    });
    m_noticePump.start(10ms);
}

void ViewsFixture::Feed(Frames& frames) {
    FrameSink& grabber = app.GetEngine().grabber;
    for (const ByteBuffer& bytes : std::exchange(frames, {})) {
        grabber.StorePacket({.linkHeader = ByteView(bytes).first(kEthernetHeaderSize), .datagram = DatagramOf(bytes)});
    }
    grabber.Flush();
    app.GetEngine().analyzer.Drain();
}

}  // namespace ql::test
