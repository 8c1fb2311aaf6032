#pragma once
// The options: piece style, board skin, the move notation and the board's coordinates, music, sound effects,
// vibration and the interface language. Every choice takes effect at once; the record is saved
// when the dialog is closed with its button (the back key only slides it away).
#include <cstdint>
#include <string>
#include <vector>

#include "ui/base_dialog.h"
#include "ui/scene_refs.h"

// What the look options change outside the dialog: the board and the review's move list. The
// game screens implement it; null while there is no board.
class IGameLook {
public:
    virtual ~IGameLook() = default;
    virtual void OnPieceStyleChanged(int32_t index) = 0;
    virtual void OnBoardSkinChanged(int32_t index) = 0;
    virtual void OnMoveNotationChanged(int32_t index) { (void)index; }
    virtual void OnBoardCoordinatesChanged(int32_t index) { (void)index; }
};

// One piece style or board skin as its tile shows it: a disc with a character in the style's
// colours, or a patch of the board's face with its ink.
struct LookSample {
    std::string Name;  // a language key
    Color Fill, Ink, Rim;
    std::string Glyph;  // empty for a board skin
};

class OptionDialog : public BaseDialog {
public:
    static inline OptionDialog* instance = nullptr;
    static inline IGameLook* Look = nullptr;

    std::vector<Toggle*> PieceSkin;
    std::vector<Toggle*> BoardSkin;
    std::vector<Toggle*> Notation;
    // One per entry of SettingData::BoardCoordinateStyles.
    std::vector<Toggle*> Coordinates;
    Toggle* Music = nullptr;
    Toggle* Sound = nullptr;
    Toggle* Vibrate = nullptr;
    // One per entry of SettingData::Lang, in that order.
    std::vector<Toggle*> Lanugage;
    Button* CloseButton = nullptr;
    Button* RulesButton = nullptr;
    Button* AboutButton = nullptr;
    Button* TermsButton = nullptr;

    static const SceneRefs<OptionDialog>& Refs();
    // The toggle lists' paths that hold no toggle (the lists are not in Refs()).
    std::vector<std::string> BindLists();

    OptionDialog() = default;
    OptionDialog(const OptionDialog&) = delete;

    // Builds the dialog (inactive) under `parent` with a tile per piece style and board skin. The
    // vibration switch shows only where the device can vibrate (`vibrationOffered`); elsewhere it
    // stays hidden and the music and sound switches share its row.
    static OptionDialog* Create(Node* parent, const std::vector<LookSample>& pieceStyles,
                                const std::vector<LookSample>& boardSkins, bool vibrationOffered = false);

    void OnPieceSkin(int32_t index);
    void OnBoardSkin(int32_t index);
    void OnNotation(int32_t index);
    void OnCoordinates(int32_t index);
    void OnMusic(bool on);
    void OnSound(bool on);
    void OnVibrate(bool on);
    void OnLanguage(int32_t langIndex);
    void OnClose();
    void OnRules();
    void OnAbout();
    void OnTerms();

    // A choice shown as a framed tile or chip: its frame tells whether it is the one chosen.
    static void FrameChoice(Toggle& choice, bool on);

    // The native name of each interface language, in SettingData::Lang order.
    static const std::vector<std::string>& LanguageNames();

protected:
    void OnCreated() override;
    void OnBecameActive() override;
    void OnDestroyed() override;
    void OnFixedStep(float dt) override;

private:
    void ShowChoices();
};
