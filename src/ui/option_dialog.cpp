/*
 * Shows the player's settings as toggles and applies each change at once. BindLists must have
 * filled the toggle lists before the dialog opens; a toggle's position in its list is the value
 * kept in SettingData. On opening, the settings are copied into the toggles, and from then on each
 * handler writes its value back and tells whoever displays or plays it. Those values stay in
 * memory until OnClose saves them, except the language, which is stored as soon as it is picked.
 */
#include "ui/option_dialog.h"

#include <algorithm>

#include "platform/engine/engine.h"

#include "core/setting_data.h"
#include "i18n/language_manager.h"
#include "platform/services.h"
#include "ui/about_dialog.h"
#include "ui/audio_manager.h"
#include "ui/music_manager.h"
#include "ui/rule_dialog.h"
#include "ui/term_dialog.h"
#include "ui/theme.h"

namespace {

constexpr float kSheetRest = -6;  // a portrait sheet's rest: its bottom edge just off the screen

// Index 2 of four toggles gives off, off, on, off. An index outside the list turns them all off.
void SetOnSilently(std::vector<Toggle*>& toggles, int32_t index) {
    for (size_t i = 0; i < toggles.size(); ++i) toggles[i]->SetIsOn(static_cast<int32_t>(i) == index, false);
}

}  // namespace

const std::vector<std::string>& OptionDialog::LanguageNames() {
    static const std::vector<std::string> names{"English", "Tiếng Việt", "日本語", "한국어", "繁體中文", "简体中文"};
    return names;
}

const SceneRefs<OptionDialog>& OptionDialog::Refs() {
    static const SceneRefs<OptionDialog> refs{
        {"Dialog/Music", &OptionDialog::Music},
        {"Dialog/Sound", &OptionDialog::Sound},
        {"Dialog/Vibrate", &OptionDialog::Vibrate},
        {"Dialog/Close", &OptionDialog::CloseButton},
        {"Dialog/Links/Rules", &OptionDialog::RulesButton},
        {"Dialog/Links/About", &OptionDialog::AboutButton},
        {"Dialog/Links/Terms", &OptionDialog::TermsButton},
    };
    return refs;
}

// The number of skins comes from the scene, the number of other choices from SettingData. Four
// children under PieceSkin make it look for toggles named 0 to 3, so the children must be numbered
// without gaps. A toggle not found is listed as null to keep the later positions right, and its
// path is returned.
std::vector<std::string> OptionDialog::BindLists() {
    std::vector<std::string> missing;
    auto bind = [&](std::vector<Toggle*>& list, const std::string& group, size_t count) {
        list.clear();
        for (size_t i = 0; i < count; ++i) {
            const std::string path = "Dialog/" + group + "/" + std::to_string(i);
            auto* t = Find<Toggle>(path);
            if (!t) missing.push_back(path);
            list.push_back(t);
        }
    };
    auto count = [&](const std::string& group) {
        Node* n = Find("Dialog/" + group);
        return n ? n->ChildCount() : 0;
    };
    bind(PieceSkin, "PieceSkin", count("PieceSkin"));
    bind(BoardSkin, "BoardSkin", count("BoardSkin"));
    bind(Notation, "Notation", SettingData::MoveNotations.size());
    bind(Coordinates, "Coordinates", SettingData::BoardCoordinateStyles.size());
    bind(Lanugage, "Language", SettingData::Lang.size());
    // A skin group that is absent or empty asks for no toggles and so reports nothing by itself;
    // its first path is added here to make the gap visible.
    if (PieceSkin.empty()) missing.push_back("Dialog/PieceSkin/0");
    if (BoardSkin.empty()) missing.push_back("Dialog/BoardSkin/0");
    return missing;
}

void OptionDialog::OnCreated() { instance = this; }

void OptionDialog::OnDestroyed() {
    if (instance == this) instance = nullptr;
}

void OptionDialog::OnBecameActive() {
    BaseDialog::OnBecameActive();
    ShowChoices();
}

// Passing false sets the toggles without announcing a change, since the values come from the
// settings already. The frames therefore have to be brought up to date here as well; the language
// toggles get none.
void OptionDialog::ShowChoices() {
    SetOnSilently(PieceSkin, SettingData::PieceStyle);
    SetOnSilently(BoardSkin, SettingData::BoardSkin);
    SetOnSilently(Notation, SettingData::MoveNotation);
    SetOnSilently(Coordinates, SettingData::BoardCoordinates);
    SetOnSilently(Lanugage, SettingData::Language);
    Music->SetIsOn(SettingData::Music, false);
    Sound->SetIsOn(SettingData::Sound, false);
    Vibrate->SetIsOn(SettingData::Vibrate, false);
    // The tiles' and chips' frames follow their toggles.
    for (auto* list : {&PieceSkin, &BoardSkin, &Notation, &Coordinates})
        for (Toggle* t : *list) FrameChoice(*t, t->IsOn());
}

void OptionDialog::FrameChoice(Toggle& choice, bool on) {
    choice.SetOutline(on ? Theme::Outline * 1.5f : Theme::OutlineThin, on ? Theme::AccentGold : Theme::Divider);
}

void OptionDialog::OnFixedStep(float dt) {
    // A sheet from the bottom edge in portrait; beside a window's width of room, a card whole in
    // the window's middle (a sheet there would be cut at the bottom edge of a short window).
    Engine* engine = GetEngine();
    // Worked out again on each step, before the base class takes its own, so a turned or resized
    // window gets a new target. In landscape a canvas 720 high and a dialog 600 high give 60; a
    // dialog 740 high would give -10, which the maximum raises to -6.
    if (engine && Dialog)
        DialogToY = engine->Landscape() ? std::max(kSheetRest, (engine->CanvasSize().y - Dialog->SizeDelta().y) / 2)
                                        : kSheetRest;
    BaseDialog::OnFixedStep(dt);
}

// The setting is written before Look is told, so a listener that reads SettingData finds the new
// value. Without a Look the choice is still kept. The three handlers below work the same way.
void OptionDialog::OnPieceSkin(int32_t index) {
    SettingData::PieceStyle = index;
    if (Look) Look->OnPieceStyleChanged(index);
}

void OptionDialog::OnBoardSkin(int32_t index) {
    SettingData::BoardSkin = index;
    if (Look) Look->OnBoardSkinChanged(index);
}

void OptionDialog::OnNotation(int32_t index) {
    SettingData::MoveNotation = index;
    if (Look) Look->OnMoveNotationChanged(index);
}

void OptionDialog::OnCoordinates(int32_t index) {
    SettingData::BoardCoordinates = index;
    if (Look) Look->OnBoardCoordinatesChanged(index);
}

void OptionDialog::OnMusic(bool on) {
    SettingData::Music = on;
    if (MusicManager::instance) MusicManager::instance->Turn(on);
}

void OptionDialog::OnSound(bool on) {
    SettingData::Sound = on;
    if (AudioManager::instance) AudioManager::instance->OnTurnAudio(on);
}

void OptionDialog::OnVibrate(bool on) { SettingData::Vibrate = on; }

// The index is checked here because it is used to look up the code in Lang. The manager is told
// last, when both the setting and the stored preference already hold the new language.
void OptionDialog::OnLanguage(int32_t langIndex) {
    if (langIndex < 0 || static_cast<size_t>(langIndex) >= SettingData::Lang.size()) return;
    SettingData::Language = langIndex;
    const std::string& code = SettingData::Lang[static_cast<size_t>(langIndex)];
    // The code is saved at once, so that a run killed before the dialog closes starts in it.
    Platform::Prefs().SetString(LanguageManager::PrefKey, code);
    Platform::Prefs().Save();
    if (LanguageManager::instance) LanguageManager::instance->OnLanguageChanged(code);
}

// The skin, notation, coordinate, music, sound and vibration handlers change memory only; their
// values are saved here.
void OptionDialog::OnClose() {
    SettingData::Save();
    Hide();
}

// Opens on top without hiding or saving this dialog, and does nothing when the rules dialog does
// not exist. OnAbout and OnTerms follow the same pattern.
void OptionDialog::OnRules() {
    if (RuleDialog::instance) RuleDialog::instance->Show();
}

void OptionDialog::OnAbout() {
    if (AboutDialog::instance) AboutDialog::instance->Show();
}

void OptionDialog::OnTerms() {
    if (TermDialog::instance) TermDialog::instance->Show();
}
