/*
 * Hides an image until its country flag arrives, numbering the requests so that a late answer
 * can't replace a newer one.
 */
#include "ui/flag_image.h"

#include <cstdint>
#include <unordered_map>

#include "api/api.h"
#include "platform/engine/widgets.h"

namespace {

// The latest request per image (by its handle's key).
std::unordered_map<uint64_t, uint64_t>& Requests() {
    static std::unordered_map<uint64_t, uint64_t> requests;
    return requests;
}

}  // namespace

void FlagImage::Load(RawImage* image, const std::string& countryCode) {
    if (!image) return;
    image->SetPicture(nullptr);
    image->SetActive(false);
    static uint64_t nextRequest = 0;
    const uint64_t request = ++nextRequest;
    const NodeHandle<RawImage> target(image);
    // Recorded before the load starts, so that a callback finds its number however early it runs.
    Requests()[target.Key()] = request;
    API::LoadCountryFlag(countryCode, [target, request](Kesto::PictureRef picture) {
        auto it = Requests().find(target.Key());
        // After requests 1 and 2 for one image the map holds 2, so the answer to 1 is dropped.
        if (it == Requests().end() || it->second != request) return;
        Requests().erase(it);
        RawImage* image = target.Get();
        if (!image || !picture) return;
        image->SetPicture(std::move(picture));
        image->SetActive(true);
    });
}
