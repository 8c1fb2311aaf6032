#pragma once
// The row of captured pieces of one side: one icon per look with a count badge, centred under
// or above the board, or running down beside it.
#include <vector>

#include "game/piece_art.h"
#include "platform/engine/widgets.h"
#include "ui/scene_refs.h"

class Piece;

class EatenPiece : public Node {
public:
    PieceArt* IconSprite = nullptr;
    // The count; its parent is the count badge.
    Label* Text = nullptr;

    static const SceneRefs<EatenPiece>& Refs() {
        static const SceneRefs<EatenPiece> refs{{"Icon", &EatenPiece::IconSprite}, {"Badge/Text", &EatenPiece::Text}};
        return refs;
    }

protected:
    void OnInstantiated(const NodeMap& map) override { Refs().Remap(*this, map); }
};

class EatenDock : public Node {
public:
    // The template icon, also the first icon shown.
    EatenPiece* EatenPieceModel = nullptr;
    // Icons shown, in order of creation.
    std::vector<EatenPiece*> list;
    // Target local position of the dock.
    Vec2 _pos;

    void Add(Piece* piece);
    void ResetState();
    // The row's middle (board units) and the way it runs (a unit vector); the icons shown move
    // there at once.
    void SetPlace(Vec2 home, Vec2 axis);
    // The count shown for an art name, 0 when it has no icon.
    int CountOf(const std::string& artName) const;

    static const SceneRefs<EatenDock>& Refs() {
        static const SceneRefs<EatenDock> refs{{"EatenPiece", &EatenDock::EatenPieceModel}};
        return refs;
    }

    static constexpr float IconSpacing = 0.7f;
    static constexpr float SlideRate = 10;

protected:
    void OnCreated() override;
    void OnFrame(float dt) override;
    void OnInstantiated(const NodeMap& map) override;

private:
    // Where the n-th icon (from 1) stands along the row, and where the row's middle goes for n.
    Vec2 IconAt(int n) const;
    Vec2 RowAt(int n) const;
    Vec2 mHome{};
    Vec2 mAxis{1, 0};
};
