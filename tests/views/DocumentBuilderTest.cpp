/*
 * Checks that a builder which makes text documents on another thread tells of each outcome as it
 * should. The fixture turns Built into a list of texts and Failed into a count, and Settled runs
 * the events until the builder has come to rest. The tests start makes, wait with Settled and then
 * compare the list and the count.
 */
#include <QThread>
#include <future>

#include "controls/support/Gui.h"
#include "views/content/DocumentBuilder.h"

namespace ql::test {
namespace {

class DocumentBuilderTest : public testing::Test {
protected:
    DocumentBuilderTest() {
        // The document belongs to the receiver of the signal, so it is deleted here once its text
        // is taken.
        QObject::connect(&builder, &DocumentBuilder::Built, [this](QTextDocument* document) {
            built << document->toPlainText();
            delete document;
        });
        QObject::connect(&builder, &DocumentBuilder::Failed, [this] { ++failed; });
    }
    bool Settled() {
        // A check that something was not delivered means little before this holds, as a result
        // could still be on its way.
        return WaitFor([&] { return builder.IsIdle() && !builder.IsBuilding(); });
    }

    DocumentBuilder builder;
    QStringList built;
    int failed = 0;
};

std::unique_ptr<QTextDocument> Text(const QString& text) {
    return std::make_unique<QTextDocument>(text);
}

TEST_F(DocumentBuilderTest, WhateverAMakeThrowsIsToldAsAFailure) {
    const struct {
        const char* what;
        DocumentBuilder::Make make;
    } cases[] = {
        {"out of memory", []() -> std::unique_ptr<QTextDocument> { throw std::bad_alloc(); }},
        {"a standard exception", []() -> std::unique_ptr<QTextDocument> { throw std::length_error("too long"); }},
        {"something else", []() -> std::unique_ptr<QTextDocument> { throw 42; }},
        {"no document", [] { return std::unique_ptr<QTextDocument>(); }},
    };
    int expected = 0;
    for (const auto& test : cases) {
        builder.Start(test.make);
        ASSERT_TRUE(Settled()) << test.what;
        // One failure more for each case, neither none nor two; a make that returns a null pointer
        // counts like one that throws.
        EXPECT_EQ(failed, ++expected) << test.what;
    }
    EXPECT_TRUE(built.isEmpty());
    builder.Start([] { return Text("after them"); });
    ASSERT_TRUE(Settled());
    EXPECT_EQ(built, QStringList{"after them"});
}

TEST_F(DocumentBuilderTest, OnlyTheLastRequestIsDeliveredAndACancelledOneNever) {
    std::promise<void> release;
    // The make keeps a copy of its own, and it has to be copyable, which a plain std::future is
    // not.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstStarted = false;
    builder.Start([&, released] {
        firstStarted = true;
        released.wait();
        return Text("first");
    });
    // With the first make running and held back, the next two requests are sure to come while the
    // builder is busy. The first is dropped too, although it runs to its end.
    ASSERT_TRUE(WaitFor([&] { return firstStarted.load(); }));
    builder.Start([] { return Text("waits, and is replaced"); });
    builder.Start([] { return Text("last"); });
    release.set_value();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(built, QStringList{"last"});

    builder.Start([] { return Text("cancelled"); });
    builder.Cancel();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(built, QStringList{"last"});
    EXPECT_EQ(failed, 0);
}

TEST_F(DocumentBuilderTest, ADisposedDocumentIsDeletedAwayFromTheWindow) {
    auto document = Text("long");
    std::atomic<QThread*> deletedOn = nullptr;
    // Without a receiver the call is direct, on the thread that deletes it.
    QObject::connect(document.get(), &QObject::destroyed, [&] { deletedOn = QThread::currentThread(); });
    builder.Dispose(std::move(document));
    ASSERT_TRUE(WaitFor([&] { return deletedOn.load() != nullptr; }));
    EXPECT_NE(deletedOn.load(), QThread::currentThread());
}

}  // namespace
}  // namespace ql::test
