#pragma once
#include <string>

class RawImage;

// Country flags in list rows and seat panels.
class FlagImage {
public:
    // Empties the image and hides it, then loads the country's flag into it; the image shows
    // again when the flag arrives. Only the latest request for an image is shown, so a reused
    // row never ends with an earlier record's flag; a country without a flag leaves it hidden,
    // and an image destroyed in between is left alone.
    static void Load(RawImage* image, const std::string& countryCode);
};
