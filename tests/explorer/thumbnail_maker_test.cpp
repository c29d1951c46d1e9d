/*
 * Tests TThumbnailMaker, which serves thumbnails from memory or the shared cache, or asks a render
 * server through a transport, and signals thumbnailReady. FakeServer answers that transport. A
 * start request writes a red PNG into the request's temp file, or nothing when the name contains
 * "gesperrt". A later poll returns that file or a password-needed error, and polls can be held on
 * a condition variable so the queue can be seen. Thumbnail returns a null image until a picture
 * exists, so the tests pump the event loop through until. The tests cover asking once per file,
 * failure entries, pictures decoded without the server, visible-first ordering and dropping queued
 * work.
 */
#include "explorer/thumbnails/thumbnail_maker.h"

#include "foundation/document_protocol.h"
#include "foundation/render_protocol.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

using explorer::TThumbnailCache;
using explorer::TThumbnailMaker;
using foundation::DocumentRequestKind;

// A render server played by the test: a PDF thumbnail is a red picture fitted to the size asked,
// a file whose name says "gesperrt" needs a password; polls can be held.
struct FakeServer {
    // Guards hold and asked, which client threads change while the test reads them.
    std::mutex mutex;
    std::condition_variable released;
    bool hold = false;
    std::vector<std::string> asked;  // the PDFs, in the order their start requests came

    explorer::TRenderTransport transport() {
        // Each call is one request. A start request records the PDF and renders at once; any other
        // request is a poll that may block until release.
        return [this](const foundation::TStreamStorage &values, int, int, std::stop_token) -> std::optional<foundation::TStreamStorage> {
            std::unique_lock lock(mutex);
            const auto request = foundation::RenderRequest::Read(values);
            if (request.StartRender) {
                const auto document = foundation::DocumentRequest::Read(values);
                EXPECT_TRUE(document && document->kind == DocumentRequestKind::Thumbnail);
                EXPECT_EQ(request.Password, "") << "a thumbnail never carries a password";
                asked.push_back(request.PDFFileName);
                if (request.PDFFileName.find("gesperrt") == std::string::npos) {
                    // Width is three quarters of the size asked: 256 gives 192x256, as the first
                    // test expects.
                    QImage picture(document->thumbnailSize * 3 / 4, document->thumbnailSize, QImage::Format_RGB32);
                    picture.fill(Qt::red);
                    picture.save(QString::fromStdString(request.TempFileName), "PNG");
                }
                return foundation::TStreamStorage();
            }
            // Polls wait here while hold is set; release clears it and wakes them all.
            released.wait(lock, [this] { return !hold; });
            // No temp file means the start request did not render, so the poll reports that a
            // password is needed.
            if (!std::filesystem::exists(request.TempFileName))
                return foundation::RenderPollErrorReply("verschlüsselt", foundation::RenderFailure::PasswordNeeded);
            return foundation::RenderPollReply(request.TempFileName);
        };
    }
    void holdPolls() {
        std::lock_guard guard(mutex);
        hold = true;
    }
    void release() {
        {
            std::lock_guard guard(mutex);
            hold = false;
        }
        released.notify_all();
    }
    std::size_t count() {
        std::lock_guard guard(mutex);
        return asked.size();
    }
};

class ThumbnailMakerTest : public testing::Test {
protected:
    ThumbnailMakerTest() { std::filesystem::create_directories(docs); }

    // Two clients by default; the options hold a cache in the temp folder, this server's
    // transport, a default third member and the client count.
    std::unique_ptr<TThumbnailMaker> maker(int clients = 2) {
        TThumbnailMaker::Options options{TThumbnailCache(dir / "thumbnails", "orvik-test"), server.transport(), {},
                                         clients};
        return std::make_unique<TThumbnailMaker>(std::move(options));
    }
    QString file(const std::string &name, const std::string &bytes = "%PDF-1.4") {
        testsupport::writeFile(docs / name, bytes);
        return QString::fromStdString((docs / name).string());
    }
    // Runs the event loop until done() (a generous deadline: the clients poll every 100 ms).
    static bool until(const std::function<bool()> &done) {
        QElapsedTimer timer;
        timer.start();
        // Stops once done holds or after 60 s, and returns the last check so a timeout fails the
        // ASSERT.
        while (!done() && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    testsupport::TempDir dir;
    std::filesystem::path docs = dir / "Dokumente";
    FakeServer server;
};

TEST_F(ThumbnailMakerTest, APdfIsAskedOfTheServerOnceThenComesFromMemoryAndTheCacheOfTheNextStart) {
    const QString pdf = file("Rechnung 1.pdf");
    {
        auto source = maker();
        std::vector<QString> ready;
        QObject::connect(source.get(), &explorer::TThumbnailSource::thumbnailReady,
                         [&](const QString &path, int size) { ready.push_back(path + QString::number(size)); });
        EXPECT_TRUE(source->Thumbnail(pdf, 256).isNull());
        // A second call while the first is queued must not ask again; the server count of 1 below
        // confirms it.
        EXPECT_TRUE(source->Thumbnail(pdf, 256).isNull()) << "asked again while queued: still once";
        ASSERT_TRUE(until([&] { return !source->Thumbnail(pdf, 256).isNull(); }));
        EXPECT_EQ(source->Thumbnail(pdf, 256).size(), QSize(192, 256));
        EXPECT_FALSE(source->Failed(pdf, 256));
        // thumbnailReady fired once, with the path and the size.
        EXPECT_EQ(ready, std::vector<QString>{pdf + "256"});
        // The cache entry can appear after the image is in memory, so the test waits for the file.
        ASSERT_TRUE(until([&] { return std::filesystem::exists(TThumbnailCache(dir / "thumbnails").EntryPath(pdf, 256)); }));
    }
    EXPECT_EQ(server.count(), 1u);
    // A new maker starts with empty memory, so its picture must come from the cache the first one
    // wrote.
    auto second = maker();
    ASSERT_TRUE(until([&] { return !second->Thumbnail(pdf, 256).isNull(); }));
    EXPECT_EQ(second->Thumbnail(pdf, 256).pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(server.count(), 1u) << "the second start read the shared cache";
}

TEST_F(ThumbnailMakerTest, FailuresGetAnEntryAndPicturesTakeThePreviewsRoad) {
    const QString locked = file("gesperrt.pdf");
    QImage wide(600, 300, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    const QString picture = QString::fromStdString((docs / "Foto.PNG").string());
    ASSERT_TRUE(wide.save(picture, "PNG"));
    const QString unknown = file("notiz.xyz", "text");
    const QString broken = file("kaputt.jpg", "no jpeg");
    {
        auto source = maker();
        // A locked PDF, a PNG, an unknown kind and a broken JPEG; Pending reaching 0 means all
        // four are settled.
        for (const QString &path : {locked, picture, unknown, broken})
            source->Thumbnail(path, 128);
        ASSERT_TRUE(until([&] { return source->Pending() == 0; }));
        EXPECT_TRUE(source->Failed(locked, 128));
        EXPECT_TRUE(source->Thumbnail(locked, 128).isNull());
        // The 600x300 picture fits 128 as 128x64, decoded without the server.
        EXPECT_EQ(source->Thumbnail(picture, 128).size(), QSize(128, 64));
        EXPECT_EQ(source->Thumbnail(picture, 128).pixel(5, 5), qRgb(0, 0, 255));
        EXPECT_TRUE(source->Failed(unknown, 128));
        EXPECT_TRUE(source->Failed(broken, 128));
    }
    EXPECT_EQ(server.asked, std::vector<std::string>{locked.toStdString()}) << "only the PDF went to the server";
    const TThumbnailCache cache(dir / "thumbnails", "orvik-test");
    EXPECT_EQ(cache.Find(locked, 128).state, TThumbnailCache::State::Failed);
    EXPECT_EQ(cache.Find(broken, 128).state, TThumbnailCache::State::Failed);
    EXPECT_EQ(cache.Find(picture, 128).state, TThumbnailCache::State::Found);
    // The unknown kind counts as Failed in memory but gets no failure entry.
    EXPECT_FALSE(std::filesystem::exists(cache.FailurePath(unknown))) << "a kind we do not make is no failure";

    auto second = maker();
    // A fresh maker finds the stored failure without asking the server again.
    second->Thumbnail(locked, 128);
    ASSERT_TRUE(until([&] { return second->Failed(locked, 128); }));
    EXPECT_EQ(server.count(), 1u);
}

TEST_F(ThumbnailMakerTest, FilesOnScreenGoFirstAndAFolderChangeDropsTheWaiting) {
    // Held polls keep the one client busy with the first PDF, so the other seven wait.
    server.holdPolls();
    auto source = maker(1);
    std::vector<QString> pdfs;
    for (int i = 0; i < 8; ++i)
        pdfs.push_back(file("d" + std::to_string(i) + ".pdf"));
    for (const QString &pdf : pdfs)
        source->Thumbnail(pdf, 128);
    // One is with the server, the others wait for the one client.
    ASSERT_TRUE(until([&] { return server.count() == 1 && source->RenderWaiting() == 7; }));
    // d6 then d5 jump the queue in the given order, so they are asked second and third.
    source->SetVisible({pdfs[6], pdfs[5]}, 128);
    server.release();
    ASSERT_TRUE(until([&] { return source->Pending() == 0; }));
    ASSERT_EQ(server.asked.size(), 8u);
    EXPECT_EQ(server.asked[1], pdfs[6].toStdString());
    EXPECT_EQ(server.asked[2], pdfs[5].toStdString());

    server.holdPolls();
    std::vector<QString> more;
    for (int i = 0; i < 4; ++i)
        more.push_back(file("e" + std::to_string(i) + ".pdf"));
    for (const QString &pdf : more)
        source->Thumbnail(pdf, 256);
    // Nine asked and three waiting: one of the four new files is with the server.
    ASSERT_TRUE(until([&] { return server.count() == 9 && source->RenderWaiting() == 3; }));
    // Drops the three waiting files; the one already asked is still answered.
    source->ClearPending();
    server.release();
    ASSERT_TRUE(until([&] { return source->Pending() == 0; }));
    EXPECT_EQ(server.count(), 9u) << "only the one already asked was answered";
    // A dropped file is queued again when asked for, so this first call returns null.
    EXPECT_TRUE(source->Thumbnail(more[3], 256).isNull()) << "asked again after the folder change";
    ASSERT_TRUE(until([&] { return !source->Thumbnail(more[3], 256).isNull(); }));
}

}  // namespace
