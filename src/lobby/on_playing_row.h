#pragma once
#include <cstdint>
#include <string>

#include "api/json_utils.h"
#include "platform/engine/widgets.h"
#include "ui/scene_refs.h"

class GoodMatchDialog;

// One match of the matches dialog: its number, both players with flag and picture, the variant
// and the spectators. Rows are copies of one template; a tap joins the live match as a spectator
// or replays the finished one.
class OnPlayingRow : public Button {
public:
    Label* Index = nullptr;
    Label* UserName1 = nullptr;
    Label* UserName2 = nullptr;
    Label* ViewCount = nullptr;
    RawImage* Avatar1 = nullptr;
    RawImage* Avatar2 = nullptr;
    RawImage* Locale1 = nullptr;
    RawImage* Locale2 = nullptr;
    Image* GameType = nullptr;
    ::GoodMatchDialog* GoodMatchDialog = nullptr;

    static const SceneRefs<OnPlayingRow>& Refs();

    OnPlayingRow() = default;
    OnPlayingRow(const OnPlayingRow&) = default;

    void Render(int32_t index, const JsonUtils::Json& data, bool isBestMatch);
    void OnRowClick();

    const JsonUtils::Json& Data() const { return _data; }
    bool IsBestMatch() const { return isBestMatch; }

protected:
    void OnInstantiated(const NodeMap& map) override;

private:
    JsonUtils::Json _data;
    bool isBestMatch = false;
};
