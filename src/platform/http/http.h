#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/http/http_transport.h"
#include "platform/http/picture.h"

namespace Kesto {

// The minimal asynchronous loader of a URL as text or as a picture. Requests run on the
// transport's thread (pictures are decoded there too); their callbacks run on the main thread,
// from Update, in the order the downloads finish: never inside Get or LoadTexture themselves,
// and, once the engine runs frames, never in the frame that made the request.
class Http {
public:
    using TextCallback = std::function<void(const std::string&)>;
    using PictureCallback = std::function<void(PictureRef)>;

    // Without a transport the libcurl one is made. Sets `instance`.
    explicit Http(std::unique_ptr<HttpTransport> transport = nullptr);
    // Requests still open are dropped without their callbacks. Clears `instance` if it is this.
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    static Http* instance;

    // The body as text, or "" on any error.
    void Get(const std::string& url, TextCallback callback);
    // The body decoded as a PNG or JPEG picture, or null on any error.
    void LoadTexture(const std::string& url, PictureCallback callback);

    // Once per frame on the main thread: runs the callbacks of the requests finished so far.
    void Update();
    // Requests whose callbacks have not run yet.
    size_t PendingCount() const { return mCallbacks.size(); }

private:
    struct Finished {
        uint64_t Id = 0;
        std::string Text;
        PictureRef Image;
    };
    struct Inbox {
        std::mutex Mutex;
        std::deque<Finished> Items;
    };
    struct Waiting {
        TextCallback OnText;
        PictureCallback OnPicture;
        uint64_t Frame = 0;  // the engine's frame when the request was made (0: none yet)
    };
    void Start(const std::string& url, Waiting waiting, bool asPicture);

    std::shared_ptr<Inbox> mInbox = std::make_shared<Inbox>();
    std::unordered_map<uint64_t, Waiting> mCallbacks;
    uint64_t mNextId = 1;
    std::unique_ptr<HttpTransport> mTransport;
};

}  // namespace Kesto
