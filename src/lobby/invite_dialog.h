#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "protocol/handlers/lobby_listener.h"
#include "ui/base_effect_dialog.h"
#include "ui/scene_refs.h"

// A challenge not yet answered.
struct InviteData {
    int64_t RoomId = 0;
    std::string UserName;
    int32_t Elo = 0;
    int32_t GameType = 0;
};

// Challenges from players alone at a table, one at a time: who challenges, their rating and the
// variant, Yes to join their room, No for the next one. The rest wait in a queue. A toggle stops
// challenges for the rest of the signed-in run.
class InviteDialog : public BaseEffectDialog {
public:
    static inline InviteDialog* instance = nullptr;
    // One picture per game type (the matches dialog's rows show them too).
    static inline std::vector<std::string> GameTypeSprites;
    // Stops the review playback before a challenge is accepted during a review (the review bar's
    // StopReview); unset, nothing is stopped.
    static inline std::function<void()> StopReview;

    Label* Content = nullptr;
    Image* GameType = nullptr;
    Label* GameTypeName = nullptr;
    Toggle* DontReceive = nullptr;
    Button* YesButton = nullptr;
    Button* NoButton = nullptr;

    int64_t currentRoomId = 0;

    static const SceneRefs<InviteDialog>& Refs();

    InviteDialog() = default;
    InviteDialog(const InviteDialog&) = delete;

    // Builds the dialog (inactive) under `parent` with every control wired.
    static InviteDialog* Create(Node* parent);

    // A challenge the server passed on, queued and shown (LobbyListener::ShowInvite; the listener
    // drops it when the signed-in player asked for none).
    static void Receive(const InviteJoinRoomMessage& message);

    void Show(int64_t roomId, const std::string& userName, int32_t elo, int32_t gameType);
    void NextInvite();
    void OnYesButton();
    void OnNoButton();
    void OnDontReceive(bool val);

    size_t Pending() const { return _data.size(); }

protected:
    void OnCreated() override { instance = this; }
    void OnDestroyed() override {
        if (instance == this) instance = nullptr;
    }
    void OnBecameActive() override;

private:
    std::deque<InviteData> _data;
};
