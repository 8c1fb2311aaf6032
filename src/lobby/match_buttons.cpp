/*
 * Turns a press into a match request for one variant, or into a message when there is no heart to
 * stake. Both buttons end in AskForMatch, which makes that choice.
 */
#include "lobby/match_buttons.h"

#include "i18n/language_utils.h"
#include "protocol/game_sender.h"
#include "rules/user_data.h"
#include "ui/loading_panel.h"
#include "ui/msg_dialog.h"

void MatchButtons::OnChineseChessMatch() { AskForMatch(GameType::Standard); }
void MatchButtons::OnDarkChessMatch() { AskForMatch(GameType::Covered); }

void MatchButtons::AskForMatch(GameType type) {
    // Nobody signed in has no heart to stake either.
    if (!UserData::Me || UserData::Me->Heart <= 0) {
        MsgDialog::ShowMessage(LanguageUtils::LB("You don't have enough heart!\nYou can buy more or receive gift."), "",
                               false);
        return;
    }
    // Nothing here hides the panel again; that is left to whatever handles the outcome.
    LoadingPanel::Show();
    GameSender::SendMatch(CodeByte(type));
}

Node* MatchButtons::Create(Node* parent, const Ui::Box& box) {
    auto* row = parent->AddChild<Node>("MatchButtons");
    Ui::Place(row, box);
    // Each button fills its half less SpaceS at the inner edge: in a box 400 wide they span 0 to
    // 200 - SpaceS and 200 + SpaceS to 400.
    auto* standard = Ui::Button(row, "ChineseChessMatch", "Chinese Chess", {{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {-Theme::SpaceS / 2, 0}, {-Theme::SpaceS, 0}});
    auto* covered = Ui::Button(row, "DarkChessMatch", "Dark Chess", {{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {Theme::SpaceS / 2, 0}, {-Theme::SpaceS, 0}},
                               Ui::ButtonStyle::Secondary);
    standard->SetOnClick([] { OnChineseChessMatch(); });
    covered->SetOnClick([] { OnDarkChessMatch(); });
    return row;
}
