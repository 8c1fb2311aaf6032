#pragma once
// Builds the profile, avatar, options and information dialogs under the canvas and connects
// them to the rest of the client: the board's looks, the seat pictures, the menu, the account
// dialog and the identity provider.
class Engine;
class FBManager;
class LinkAccountDialog;
class MenuUI;
class AvatarDialog;
class PlayerInfoDialog;
class OptionDialog;
class RuleDialog;
class TermDialog;
class AboutDialog;
class RateDialog;

namespace InfoScreens {

struct Dialogs {
    ::PlayerInfoDialog* PlayerInfoDialog = nullptr;
    ::AvatarDialog* AvatarDialog = nullptr;
    ::OptionDialog* OptionDialog = nullptr;
    ::RuleDialog* RuleDialog = nullptr;
    ::TermDialog* TermDialog = nullptr;
    ::AboutDialog* AboutDialog = nullptr;
    ::RateDialog* RateDialog = nullptr;
};

// The built-in avatars are registered first (CommonUtils::Avatars). The menu's buttons open the
// dialogs; `registerDialog` is the in-game account dialog a guest is sent to.
// `vibrationOffered`: the options show the vibration switch (only where the device can vibrate).
Dialogs Build(Engine& engine, MenuUI* menu, LinkAccountDialog* registerDialog, FBManager* provider,
              bool vibrationOffered = false);

}  // namespace InfoScreens
