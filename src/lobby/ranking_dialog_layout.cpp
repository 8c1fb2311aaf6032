// The ranking dialog's layout: the variant switch, three board tabs over the card, the list of
// rows (one template) and the paging controls.
#include <algorithm>
#include <cmath>

#include "i18n/language_utils.h"
#include "lobby/list_dialog_layout.h"
#include "lobby/ranking_dialog.h"
#include "platform/engine/picture.h"
#include "ui/content_fade_in_effect.h"
#include "ui/ui_kit.h"

namespace {

// The switch is 64 high and ends at 176, which leaves 20 above the tabs.
constexpr float kVariantTop = 112;
constexpr float kTabTop = 196;

// Medals drawn in code: a shaded disc with a darker rim.
void RegisterMedal(const std::string& name, Color face, Color rim) {
    // The sprite library outlives a dialog, so a medal already registered isn't drawn again when
    // another dialog is created.
    if (SpriteLibrary::Find(name)) return;
    constexpr int size = 96;
    auto picture = std::make_shared<Picture>();
    picture->width = picture->height = size;
    // Four bytes a pixel, all zero, so the pixels skipped below stay transparent.
    picture->rgba.assign(static_cast<size_t>(size) * size * 4, 0);
    // For size 96 the centre is 47.5, between the two middle pixels, and the radius 47.
    const float c = (size - 1) / 2.0f, r = size / 2.0f - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = x - c, dy = y - c;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Softens the edge over one pixel: full up to a distance of 46.5, half at 47 and
            // nothing from 47.5 on.
            const float alpha = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            if (alpha <= 0) continue;
            // Lighter towards the top left, the rim a band of its own.
            const float light = 1.08f - 0.22f * ((dx + dy) / (2 * r) + 0.5f);
            // The rim is the outermost 7, that is distances above 40.
            const Color base = d > r - 7 ? rim : face;
            uint8_t* p = &picture->rgba[(static_cast<size_t>(y) * size + x) * 4];
            // The light factor passes 1 near the top left, about 1.13 at the edge, so a bright
            // channel could exceed 1; the clamp keeps it from overflowing the byte.
            p[0] = static_cast<uint8_t>(std::clamp(base.r * light, 0.0f, 1.0f) * 255);
            p[1] = static_cast<uint8_t>(std::clamp(base.g * light, 0.0f, 1.0f) * 255);
            p[2] = static_cast<uint8_t>(std::clamp(base.b * light, 0.0f, 1.0f) * 255);
            p[3] = static_cast<uint8_t>(alpha * 255);
        }
    SpriteLibrary::Register(name, std::move(picture));
}

// Builds the hidden template row. Its child names must agree with RankingRow::Refs, which is bound
// at the end.
RankingRow* BuildRow(Node* content, RankingDialog* owner) {
    auto* row = content->AddChild<RankingRow>("RankingRow0");
    row->rankingDialog = owner;
    row->SetActive(false);
    ListDialogLayout::LookOfRow(row);

    const float h = owner->RowHeight;
    using ListDialogLayout::FromLeft;
    // The rank covers 12 to 88 and the medal 18 to 82, both centred on 50. They share the place
    // because RankingRow::Render shows one and hides the other.
    auto* rank = Ui::Label(row, "Rank", "", FromLeft(12, 0, 76, h), Ui::TextStyle::Muted);
    rank->SetBold(true);
    rank->SetFontSize(34);
    auto* medal = row->AddChild<Image>("Medal");
    Ui::Place(medal, FromLeft(18, 0, 64, 64));
    medal->SetRaycastTarget(false);
    auto* number = Ui::Label(medal, "Number", "", Ui::Fill(), Ui::TextStyle::Body);
    number->SetBold(true);
    number->SetColor(Color::FromRgb(0x3A2A12));
    // Adds the player's part of the row, shared with other lists; the picture, flag and name that
    // Refs looks up come from here.
    ListDialogLayout::BuildPlayerCell(row, 98, 88, "Flag", 20, 250);
    auto* subtitle = Ui::Label(row, "Subtitle", "", FromLeft(206, -24, 300, 36), Ui::TextStyle::Small);
    subtitle->SetAlign(TextAlign::Left);
    subtitle->SetColor(Theme::AccentGold);
    // Held to the right edge, from 20 to 150 in, so the numbers line up at their last digit.
    auto* value = Ui::Label(row, "Value", "", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-20, 0}, {130, h}},
                            Ui::TextStyle::Heading);
    value->SetAlign(TextAlign::Right);
    value->SetFontSize(34);
    row->SetOnClick(row, &RankingRow::OnRowClick);
    RankingRow::Refs().Bind(*row, row);
    return row;
}

}  // namespace

const SceneRefs<RankingDialog>& RankingDialog::Refs() {
    static const SceneRefs<RankingDialog> refs{
        {"Window/Panel", &RankingDialog::Panel},
        {"Window/Bg", &RankingDialog::Bg},
        {"Window/Bg/Card/List", &RankingDialog::List},
        {"Window/Bg/Card/List/Content", &RankingDialog::Content},
        {"Window/Bg/Card/List/Content/RankingRow0", &RankingDialog::RankingRowTemplate},
        {"Window/Bg/Card/EmptyText", &RankingDialog::EmptyText},
        {"Window/Close", &RankingDialog::CloseButton},
        {"Window/Variant/Xiangqi", &RankingDialog::Xiangqi},
        {"Window/Variant/Jieqi", &RankingDialog::Jieqi},
        {"Window/Pager/NextButton", &RankingDialog::NextButton},
        {"Window/Pager/PreviousButton", &RankingDialog::PreviousButton},
        {"Window/Pager/PageStatus", &RankingDialog::PageStatus},
        {"EffectPanel", &RankingDialog::EffectPanel},
    };
    return refs;
}

// Builds the frame, the switch, the tabs and the template row before Refs is bound, since the bind
// looks for all their paths. The pool and the handlers come after it, as they use the bound
// pointers.
RankingDialog* RankingDialog::Create(Node* parent) {
    // These names are the ones in RankingDialog::Medals, which the rows use to pick their sprite.
    RegisterMedal("medal/1", Color::FromRgb(0xF2C94C), Color::FromRgb(0xB7892A));
    RegisterMedal("medal/2", Color::FromRgb(0xD9DDE3), Color::FromRgb(0x9096A0));
    RegisterMedal("medal/3", Color::FromRgb(0xD99A5B), Color::FromRgb(0x9C6332));

    auto owned = Node::CreateDetached<RankingDialog>("RankingDialog");
    RankingDialog* d = owned.get();
    ListDialogLayout::Options o;
    // The card begins where the tabs end, so the tabs sit directly on it.
    o.cardTop = kTabTop + ListDialogLayout::TabHeight;
    ListDialogLayout::Frame f = ListDialogLayout::Build(d, "Ranking", "Nobody is on this board yet.", o);

    auto* variant = f.window->AddChild<ToggleGroup>("Variant");
    Ui::Place(variant, Ui::Top(kVariantTop, 64, Theme::SpaceL));
    // The window less a SpaceL margin at each side and one SpaceS gap, split between the two
    // pills.
    const float half = (ListDialogLayout::WindowWidth - 2 * Theme::SpaceL - Theme::SpaceS) / 2;
    ListDialogLayout::Pill(variant, "Xiangqi", "Chinese Chess", {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {half, 64}},
                           variant);
    ListDialogLayout::Pill(variant, "Jieqi", "Dark Chess", {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {0, 0}, {half, 64}},
                           variant);

    const char* tabKeys[] = {TextKey("Trending"), TextKey("Pro"), TextKey("Master")};
    // A tab's number is its index into BoardNames, so the captions must keep that order. The tabs
    // are collected here because WireTabs below works on the dialog's list.
    for (int i = 0; i < 3; ++i)
        d->Tabs.push_back(ListDialogLayout::Tab(f.panel, "Tab" + std::to_string(i), tabKeys[i], i, 3, kTabTop));

    RankingRow* templ = BuildRow(f.content, d);
    Refs().Bind(*d, d);
    // With a height of 120 the rows start 130 apart, leaving a gap of 10.
    d->Rows.Init(templ, "RankingRow", d->RowHeight, d->RowHeight + 10);
    d->ContentFade = f.content->GetComponent<ContentFadeInEffect>();
    d->Xiangqi->SetIsOn(true, false);

    // Controls.
    ListDialogLayout::WireFrame(d);
    d->Xiangqi->SetOnValueChanged(d, &RankingDialog::OnXiangqi);
    d->Jieqi->SetOnValueChanged(d, &RankingDialog::OnJieqi);
    ListDialogLayout::WireTabs(d);
    return parent->Attach(std::move(owned));
}

// Brings both toggles and their looks in line with isTovik. The false argument sets them without
// reporting a change; otherwise the handlers, which call this method, would be set off again and
// load twice.
void RankingDialog::ShowVariant() {
    Xiangqi->SetIsOn(!isTovik, false);
    Jieqi->SetIsOn(isTovik, false);
    ListDialogLayout::LookOfPill(Xiangqi, !isTovik);
    ListDialogLayout::LookOfPill(Jieqi, isTovik);
}
