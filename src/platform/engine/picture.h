#pragma once
// Decoded pictures and the named sprites the renderer draws.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A decoded picture: width x height RGBA pixels, rows top to bottom (4 bytes a pixel).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool Valid() const {
        return width > 0 && height > 0 && rgba.size() == static_cast<size_t>(width) * height * 4;
    }
};

// Sprites are named ("pieces/1/red/General"); logic compares names, the renderer looks the
// picture up here. A name with no picture is drawn as a rectangle in the image's colour.
// Built in: "shape/circle" (filled disc) and "shape/ring" (a ring a tenth of the size thick).
class SpriteLibrary {
public:
    static void Register(const std::string& name, std::shared_ptr<const Picture> picture);
    static std::shared_ptr<const Picture> Find(const std::string& name);
    static void Clear();
    // Bumped on every change so a renderer can drop cached textures.
    static uint64_t Version();
};
