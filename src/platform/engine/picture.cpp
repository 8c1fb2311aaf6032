/*
 * Keeps one table of pictures by name for the whole process, guarded by a mutex that each
 * SpriteLibrary method locks. Find hands out shared pointers, so a picture obtained earlier
 * outlives its removal by Register or Clear. Those two raise the version, which a caller can
 * compare with the number it last saw.
 */
#include "platform/engine/picture.h"

#include <cmath>
#include <mutex>

namespace {

struct Library {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Picture>> pictures;
    uint64_t version = 1;
};

Library& Lib() {
    static Library lib;
    return lib;
}

// A white disc (or ring) with a soft edge, tinted by the image's colour when drawn.
std::shared_ptr<const Picture> MakeDisc(bool ring) {
    constexpr int n = 128;
    auto p = std::make_shared<Picture>();
    p->width = p->height = n;
    p->rgba.assign(static_cast<size_t>(n) * n * 4, 255);
    // With n = 128 the centre is 63.5 and outer is 64; a ring has inner = 51.2, a band of 12.8
    // pixels.
    const float c = (n - 1) / 2.0f, outer = n / 2.0f, inner = ring ? outer * 0.8f : -1.0f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float d = std::hypot(x - c, y - c);
            float a = std::fmin(1.0f, std::fmax(0.0f, outer - d));
            if (ring) a = std::fmin(a, std::fmin(1.0f, std::fmax(0.0f, d - inner)));
            p->rgba[(static_cast<size_t>(y) * n + x) * 4 + 3] = static_cast<uint8_t>(a * 255);
        }
    return p;
}

}  // namespace

void SpriteLibrary::Register(const std::string& name, std::shared_ptr<const Picture> picture) {
    auto& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // A null or invalid picture removes the name, so the table holds valid pictures only.
    if (picture && picture->Valid()) lib.pictures[name] = std::move(picture);
    else lib.pictures.erase(name);
    ++lib.version;
}

std::shared_ptr<const Picture> SpriteLibrary::Find(const std::string& name) {
    auto& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    auto it = lib.pictures.find(name);
    if (it != lib.pictures.end()) return it->second;
    // Built on first request, and again after a Clear; a picture registered under the same name is
    // found above and wins.
    if (name == "shape/circle" || name == "shape/ring") {
        auto p = MakeDisc(name == "shape/ring");
        lib.pictures[name] = p;
        return p;
    }
    return nullptr;
}

void SpriteLibrary::Clear() {
    auto& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    lib.pictures.clear();
    ++lib.version;
}

uint64_t SpriteLibrary::Version() {
    auto& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.mutex);
    return lib.version;
}
