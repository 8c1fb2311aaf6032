#pragma once
// The board itself, drawn in code: the table around it, the docks' trays, the frame, the
// playing surface with its river, the grid, the palace diagonals, the point marks of the cannons
// and soldiers, and the river text. ApplySkin recolours it.
#include <vector>

#include "platform/engine/widgets.h"

class BoardSkinArt : public Node {
public:
    // Builds the art under a new node "BoardSprite"; `space` and `origin` place the points,
    // `dockY` the two trays (above and below).
    static BoardSkinArt* Create(Node* parent, float space, Vec2 origin, float dockY);
    // From the grid's edge to the surface's, and the frame around the surface (board units).
    static constexpr float SurfaceMargin = 0.66f;  // room for the coordinates beyond the edge pieces
    static constexpr float FrameWidth = 0.05f;
    void ApplySkin(int index);
    int Skin() const { return mSkin; }

private:
    Image* Rect(const std::string& name, Vec2 centre, Vec2 size, int order);

    Image* mTable = nullptr;
    std::vector<Image*> mTrays;
    Image* mFrame = nullptr;
    Image* mSurface = nullptr;
    Image* mRiver = nullptr;
    std::vector<Image*> mInk;
    std::vector<Label*> mRiverText;
    int mSkin = -1;
};
