#pragma once
// The drawing of one piece, face or back, composed of discs and a label: a shadow, the rim, the
// face, an engraved ring and the glyph (or, on a back, an emblem). The discs are rounded
// rectangles, which the renderer draws at the window's resolution. Used by the piece views and
// by the captured-piece icons; it shows whatever art name it is given (board_skin.h).
#include <array>
#include <string>

#include "platform/engine/widgets.h"

class PieceArt : public Node {
public:
    // Builds the parts under a new node named `name`; `diameter` in board-local units.
    static PieceArt* Create(Node* parent, const std::string& name, float diameter);

    // The art shown; nothing changes when it is already shown. An unknown name shows nothing.
    void Show(const std::string& artName);
    const std::string& ArtName() const { return mArt; }
    // Multiplies every part's colour (the check blink); white is no tint.
    void SetTint(Color tint);
    // The parts draw at order * PartsPerOrder + their layer.
    void SetOrder(int order);

    enum Part { Shadow, Rim, Face, Ring, Emblem, Glyph, PartCount };

protected:
    void OnInstantiated(const NodeMap& map) override;

private:
    void Apply();

    std::array<Image*, Glyph> mDiscs{};
    Label* mGlyph = nullptr;
    std::array<Color, PartCount> mBase{};
    std::string mArt;
    Color mTint = Color::White();
};
