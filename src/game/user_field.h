#pragma once
// One seat panel of the game screen: picture, country flag, name, rating, the colour played, the
// ready mark, the remaining game time, the ring of the current turn, the winner's glow and the
// seat's chat bubble.
#include <cstdint>
#include <memory>

#include "game/instant_message.h"
#include "platform/engine/widgets.h"
#include "rules/piece_data.h"
#include "rules/user_data.h"
#include "ui/scene_refs.h"

class UserField : public Node {
public:
    RawImage* Avatar = nullptr;
    RawImage* Flag = nullptr;
    Label* Name = nullptr;
    Label* Elo = nullptr;
    // The colour played: a disc with the side's general on it.
    Image* Color = nullptr;
    Label* ColorText = nullptr;
    Node* Ready = nullptr;
    Label* Time = nullptr;
    Image* TimeOut = nullptr;
    Node* Glory = nullptr;
    ::InstantMessage* InstantMessage = nullptr;
    // Where the name's left edge goes: after the flag, or in its place when there is none.
    float NameLeftWithFlag = 0, NameLeftAlone = 0;

    static const SceneRefs<UserField>& Refs() {
        static const SceneRefs<UserField> refs{
            {"AvatarFrame/Avatar", &UserField::Avatar}, {"Flag", &UserField::Flag},
            {"Name", &UserField::Name},                 {"Elo", &UserField::Elo},
            {"Color", &UserField::Color},               {"Color/Text", &UserField::ColorText},
            {"Ready", &UserField::Ready},               {"Time", &UserField::Time},
            {"TimeOut", &UserField::TimeOut},           {"Glory", &UserField::Glory},
            {"InstantMessage", &UserField::InstantMessage}};
        return refs;
    }

    // Hides the turn ring, the glow and the bubble (its queue stays).
    void SetAllHidden();
    // Shows the user (or the empty seat when null): name, colour, ready mark, time, flag,
    // rating and picture.
    void Fill(const std::shared_ptr<UserData>& user);
    void ShowColor(PieceColor color);
    // The user shown, null for an empty seat.
    const std::shared_ptr<UserData>& User() const { return mUser; }

protected:
    void OnInstantiated(const NodeMap& map) override { Refs().Remap(*this, map); }

private:
    void ShowRating(int32_t elo);
    void PlaceName(bool afterFlag);

    std::shared_ptr<UserData> mUser;
};
