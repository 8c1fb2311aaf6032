#pragma once
// The view of one of the 32 pieces: it glides to its new point in fixed steps, shows its face or
// its back in the chosen style, and blinks while its general is in check.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/piece_art.h"
#include "platform/engine/node.h"
#include "rules/piece_data.h"
#include "ui/scene_refs.h"

class Piece : public Node {
public:
    // The identity of this view, unique among the 32.
    ::PieceColor PieceColor = ::PieceColor::None;
    ::PieceType PieceType = ::PieceType::None;
    // Face art per sprite index (the piece style + 1; entry 0 is never chosen by a style).
    std::vector<std::string> Sprite;
    PieceArt* PieceSprite = nullptr;

    // Gliding toward Pos (board-local).
    bool WillMoving = false;
    Vec2 Pos;
    // The piece data word this view stands for; set by the board.
    int32_t Data = 0;

    void SetCorrectSprite();
    void SetHidden(bool val);
    bool IsHidden() const { return _isHidden; }
    void OnPieceStyleChanged(int32_t index);
    void StartCheckEffect();
    void StopCheckEffect();
    bool IsChecked() const { return _isChecked; }
    int32_t ColorIndex() const { return colorIndex; }
    int32_t LightSpriteIndex() const { return _lightSpriteIndex; }
    // The art name shown now (what the dock compares).
    const std::string& CurrentArt() const;
    Color Tint() const { return mTint; }
    // The view's node name: colour and type as the enumerations spell them ("BlueCannon2").
    static std::string ViewName(::PieceColor color, ::PieceType type);
    // Drawing order of the whole piece (NormalOrder or MovingOrder).
    void SetPieceOrder(int order);

    // Motion rate and the distance at which a glide counts as arrived.
    static constexpr float MoveRate = 8;
    static constexpr float ArriveDistance = 0.02f;

    bool TakesTaps() const override { return true; }

    static const SceneRefs<Piece>& Refs() {
        static const SceneRefs<Piece> refs{{"PieceSprite", &Piece::PieceSprite}};
        return refs;
    }

protected:
    void OnBecameActive() override;
    void OnBecameInactive() override;
    void OnFixedStep(float dt) override;
    void OnTap() override;
    void OnInstantiated(const NodeMap& map) override { Refs().Remap(*this, map); }

private:
    void ApplyTint(Color c);

    int32_t _lightSpriteIndex = 1;
    bool _isChecked = false;
    float sumTime = 0;
    std::array<Color, 2> colr{Color{1, 0.4862745f, 0.4862745f, 1}, Color{1, 1, 1, 1}};
    int32_t colorIndex = 0;
    bool _isHidden = false;
    Color mTint = Color::White();
};
