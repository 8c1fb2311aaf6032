/*
 * Checks that the HTTP loader hands over results from Update, in the order the downloads finish,
 * and turns failures into empty text or a null picture. With the fake transport, Get and
 * LoadTexture append to a request list in call order, the test completes an entry by its index,
 * and a following Update runs the callback. The frame test calls Update from a node inside the
 * engine's frame, while the curl tests use a local server and the file system and pump until the
 * answers are in.
 */
#include "platform/http/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "platform/engine/engine.h"
#include "platform/http/curl_transport.h"
#include "tests/platform/http/fake_http_transport.h"
#include "tests/platform/http/local_http_server.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Width and height differ so that a decoder swapping them would be noticed.
std::vector<uint8_t> SmallJpeg() {
    Picture p;
    p.width = 8;
    p.height = 6;
    p.rgba.assign(8 * 6 * 4, 200);
    return Kesto::EncodeJpeg(p);
}

// Frames until `done` holds, at most a few seconds.
template <typename F>
bool PumpUntil(Kesto::Http& http, F done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested before Update, so one that already holds returns without delivering
    // anything. A false result means the five seconds ran out.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        http.Update();
    }
    return true;
}

class HttpFake : public ::testing::Test {
protected:
    // Both vectors are declared before the loader because its transport keeps raw pointers to
    // them: they are built first and destroyed last.
    std::vector<FakeHttpTransport::Pending> requests;
    std::vector<std::string> urls;
    Kesto::Http http{std::make_unique<FakeHttpTransport>(&requests, &urls)};
};

}  // namespace

TEST_F(HttpFake, CallbacksRunInUpdateInTheOrderDownloadsFinish) {
    EXPECT_EQ(Kesto::Http::instance, &http);
    std::vector<std::string> order;
    http.Get("http://a/1", [&](const std::string& body) { order.push_back("1:" + body); });
    http.Get("http://a/2", [&](const std::string& body) { order.push_back("2:" + body); });
    ASSERT_EQ(urls, (std::vector<std::string>{"http://a/1", "http://a/2"}));

    // Finished but not yet delivered: nothing runs outside Update.
    FakeHttpTransport::Complete(requests[1], true, Bytes("second"));
    EXPECT_TRUE(order.empty());
    // Only the second request has finished, so this delivers it alone and leaves the first one
    // pending.
    http.Update();
    FakeHttpTransport::Complete(requests[0], true, Bytes("first"));
    http.Update();
    EXPECT_EQ(order, (std::vector<std::string>{"2:second", "1:first"}));
    EXPECT_EQ(http.PendingCount(), 0u);
    http.Update();
    EXPECT_EQ(order.size(), 2u);  // each callback exactly once
}

TEST_F(HttpFake, FailuresBecomeEmptyTextOrNoPicture) {
    std::vector<std::string> texts;
    std::vector<bool> pictures;
    http.Get("http://a/t", [&](const std::string& body) { texts.push_back(body); });
    http.LoadTexture("http://a/p", [&](Kesto::PictureRef p) { pictures.push_back(p != nullptr); });
    http.LoadTexture("http://a/notapicture", [&](Kesto::PictureRef p) { pictures.push_back(p != nullptr); });
    http.LoadTexture("http://a/jpeg", [&](Kesto::PictureRef p) { pictures.push_back(p && p->width == 8); });
    // The body that comes with a failed request must not reach the callback; the text is empty
    // instead.
    FakeHttpTransport::Complete(requests[0], false, Bytes("error page"));
    FakeHttpTransport::Complete(requests[1], false);
    // A download that succeeds but does not decode as a picture ends in the same null as a failed
    // one.
    FakeHttpTransport::Complete(requests[2], true, Bytes("<html>"));
    FakeHttpTransport::Complete(requests[3], true, SmallJpeg());
    http.Update();
    EXPECT_EQ(texts, (std::vector<std::string>{""}));
    EXPECT_EQ(pictures, (std::vector<bool>{false, false, true}));
}

TEST_F(HttpFake, ARequestMadeFromACallbackIsAnsweredInALaterUpdate) {
    int inner = 0;
    http.Get("http://a/outer", [&](const std::string&) {
        // This re-enters the loader while Update is delivering, so its bookkeeping has to cope
        // with a request being added and finished in the middle.
        http.Get("http://a/inner", [&](const std::string&) { ++inner; });
        // The transport answers at once, still inside this Update.
        FakeHttpTransport::Complete(requests.back(), true, Bytes("x"));
    });
    FakeHttpTransport::Complete(requests[0], true, Bytes("y"));
    http.Update();
    // Were the new answer delivered in the same Update, a callback that always asks again could
    // keep Update from ever returning.
    EXPECT_EQ(inner, 0);
    http.Update();
    EXPECT_EQ(inner, 1);
}

namespace {

// A node that runs `body` on its frames, as screens and the loader's pump do.
class FrameHook : public Node {
public:
    std::function<void()> body;

protected:
    void OnFrame(float) override {
        // The body is assigned after AddChild has created the node, and calling an empty
        // std::function would throw.
        if (body) body();
    }
};

}  // namespace

TEST(HttpFrames, ARequestIsAnsweredInALaterFrameThanTheOneThatMadeItInDownloadOrder) {
    Engine engine;
    std::vector<FakeHttpTransport::Pending> requests;
    std::vector<std::string> urls;
    Kesto::Http http(std::make_unique<FakeHttpTransport>(&requests, &urls));
    std::vector<std::string> order;
    std::vector<uint64_t> frames;
    // Notes the text together with the frame it arrived in, so that order and timing can be
    // checked separately.
    auto record = [&](const std::string& body) {
        order.push_back(body);
        frames.push_back(engine.FrameCount());
    };
    // Made before the first frame and finished at once: due in the first frame.
    http.Get("http://a/early", record);
    FakeHttpTransport::Complete(requests[0], true, Bytes("early"));

    // A screen asks in frame 1 and again in frame 2; in frame 2 both downloads are done before
    // the pump runs, the newer one first.
    auto* screen = engine.Canvas()->AddChild<FrameHook>("Screen");
    // Added after the screen because the case needs the screen's requests and completions to come
    // before Update within one frame.
    auto* pump = engine.Canvas()->AddChild<FrameHook>("Pump");
    pump->body = [&] { http.Update(); };
    screen->body = [&] {
        if (engine.FrameCount() == 1) {
            // Becomes requests[1], as the early request is entry 0; the one made in frame 2
            // becomes requests[2].
            http.Get("http://a/older", record);
        } else if (engine.FrameCount() == 2) {
            http.Get("http://a/same", record);
            FakeHttpTransport::Complete(requests[2], true, Bytes("same"));
            FakeHttpTransport::Complete(requests[1], true, Bytes("older"));
        }
    };
    engine.Frame(0.016);
    EXPECT_EQ(order, std::vector<std::string>{"early"});
    engine.Frame(0.016);
    // The one made in this frame is held, and the one that finished after it waits behind it.
    EXPECT_EQ(order, std::vector<std::string>{"early"});
    EXPECT_EQ(http.PendingCount(), 2u);
    // Frame 3 releases both in finishing order, so "same" precedes "older" although it was asked
    // for later. The frames recorded are therefore 1, 3 and 3.
    engine.Frame(0.016);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "same", "older"}));
    EXPECT_EQ(frames, (std::vector<uint64_t>{1, 3, 3}));
    EXPECT_EQ(http.PendingCount(), 0u);
}

TEST(Http, DestroyedWithRequestsOpenDropsTheirCallbacks) {
    std::vector<FakeHttpTransport::Pending> requests;
    std::vector<std::string> urls;
    int called = 0;
    {
        // The inner scope ends the loader while the request list still holds its completion
        // function. Calling that function later must not touch the destroyed loader.
        Kesto::Http http(std::make_unique<FakeHttpTransport>(&requests, &urls));
        http.Get("http://a/1", [&](const std::string&) { ++called; });
        EXPECT_EQ(http.PendingCount(), 1u);
    }
    EXPECT_EQ(Kesto::Http::instance, nullptr);
    // A late completion after the loader is gone reaches nobody.
    FakeHttpTransport::Complete(requests[0], true, Bytes("late"));
    EXPECT_EQ(called, 0);
}

TEST(HttpCurl, LocalServerAnswersInDownloadOrder) {
    const std::vector<uint8_t> jpeg = SmallJpeg();
    // The 300 ms delay is what makes the first request finish last. "/missing" is left out of the
    // table so that the server answers it with 404.
    LocalHttpServer server({
        {"/slow", {200, "slow body", 300}},
        {"/fast", {200, "fast body", 0}},
        {"/jpeg", {200, std::string(jpeg.begin(), jpeg.end()), 0}},
    });
    ASSERT_TRUE(server.Ok());
    Kesto::Http http;  // libcurl
    std::vector<std::string> order;
    http.Get(server.Url("/slow"), [&](const std::string& b) { order.push_back(b); });
    http.Get(server.Url("/fast"), [&](const std::string& b) { order.push_back(b); });
    http.Get(server.Url("/missing"), [&](const std::string& b) { order.push_back("missing:" + b); });
    Kesto::PictureRef picture;
    bool pictureDone = false;
    http.LoadTexture(server.Url("/jpeg"), [&](Kesto::PictureRef p) {
        picture = std::move(p);
        pictureDone = true;
    });
    // Waits for three texts and the picture, since separate connections may finish in any order.
    ASSERT_TRUE(PumpUntil(http, [&] { return order.size() == 3 && pictureDone; }));
    // The slow one was asked first and arrives last; an HTTP error is empty text.
    EXPECT_EQ(order.back(), "slow body");
    // The quick answers race each other, so only their presence is checked, not their positions.
    EXPECT_NE(std::find(order.begin(), order.end(), "fast body"), order.end());
    EXPECT_NE(std::find(order.begin(), order.end(), "missing:"), order.end());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 8);
    EXPECT_EQ(picture->height, 6);
}

TEST(HttpCurl, FileAddressesAndRefusedAddresses) {
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("pavoro_http_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before it is requested.
        std::ofstream(dir / "a b.txt") << "local text";
    }
    Kesto::Http http;
    // The filler tells a callback that never ran from one that was given empty text.
    std::vector<std::string> got(3, "unset");
    // Spaces percent-encoded as a file URL needs them.
    http.Get("file://" + (dir / "a%20b.txt").string(), [&](const std::string& b) { got[0] = b; });
    http.Get("file://" + (dir / "none.txt").string(), [&](const std::string& b) { got[1] = b; });
    // A refused scheme still has to call back with empty text, just as the missing file does;
    // otherwise its slot would stay "unset".
    http.Get("gopher://127.0.0.1/", [&](const std::string& b) { got[2] = b; });
    ASSERT_TRUE(PumpUntil(http, [&] { return http.PendingCount() == 0; }));
    EXPECT_EQ(got, (std::vector<std::string>{"local text", "", ""}));
    std::filesystem::remove_all(dir);
}
