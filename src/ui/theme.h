#pragma once
// The one look of every screen and dialog: dark lacquered wood, ivory text, a gold trim and a
// cinnabar red for what matters. Colours are named by their role, sizes are canvas units of
// the 750 x 1334 reference canvas.
#include "platform/engine/math.h"

namespace Theme {

// --- colours by role ---
constexpr Color Background = Color::FromRgb(0x1C130E);       // behind everything
constexpr Color BackgroundRaised = Color::FromRgb(0x2A1C14);  // bands, bars
constexpr Color Panel = Color::FromRgb(0x3B271A);             // cards and dialogs
constexpr Color PanelInset = Color::FromRgb(0x24180F);        // wells inside a panel: lists, fields
constexpr Color PanelOutline = Color::FromRgb(0xC9A24E);      // gold trim
constexpr Color Divider = Color::FromRgb(0x5E4430);
constexpr Color Scrim = Color::FromRgb(0x000000, 0.6f);       // dims what lies under a modal dialog
constexpr Color Shadow = Color::FromRgb(0x000000, 0.35f);

constexpr Color Text = Color::FromRgb(0xF5EAD7);        // ivory
constexpr Color TextMuted = Color::FromRgb(0xB9A588);
constexpr Color TextOnAccent = Color::FromRgb(0xFFF7EA);
constexpr Color Title = Color::FromRgb(0xEBC46A);       // gold headings
constexpr Color Accent = Color::FromRgb(0xB8372B);      // cinnabar red
constexpr Color AccentGold = Color::FromRgb(0xE0B252);
constexpr Color Error = Color::FromRgb(0xEF6B57);
constexpr Color Success = Color::FromRgb(0x71C07A);
constexpr Color Warning = Color::FromRgb(0xEDA93F);

// A button's fill in its three states, and its trim.
struct ButtonColors {
    Color normal, pressed, disabled, outline, text;
};
constexpr ButtonColors PrimaryButton{Color::FromRgb(0xB8372B), Color::FromRgb(0x8C261D), Color::FromRgb(0x5B3A31),
                                     Color::FromRgb(0xE6BE62), TextOnAccent};
constexpr ButtonColors SecondaryButton{Color::FromRgb(0x5C402B), Color::FromRgb(0x46301F), Color::FromRgb(0x3D2E24),
                                       Color::FromRgb(0xA8844A), Text};
constexpr ButtonColors DangerButton{Color::FromRgb(0x7E2A22), Color::FromRgb(0x5F1E18), Color::FromRgb(0x4A302B),
                                    Color::FromRgb(0xEF6B57), TextOnAccent};
constexpr ButtonColors QuietButton{Color::FromRgb(0x000000, 0.0f), Color::FromRgb(0xFFFFFF, 0.08f),
                                   Color::FromRgb(0x000000, 0.0f), Color::FromRgb(0x000000, 0.0f), AccentGold};

constexpr Color InputFill = PanelInset;
constexpr Color InputOutline = Color::FromRgb(0x8A6A3E);
constexpr Color ToggleFill = PanelInset;
constexpr Color ToggleCheck = AccentGold;

// --- type sizes ---
constexpr int FontTitle = 56;
constexpr int FontHeading = 38;
constexpr int FontBody = 30;
constexpr int FontButton = 32;
constexpr int FontSmall = 24;

// --- spacing, radii, outlines ---
constexpr float SpaceXs = 6;
constexpr float SpaceS = 12;
constexpr float SpaceM = 20;
constexpr float SpaceL = 32;
constexpr float SpaceXl = 48;

constexpr float RadiusPanel = 26;
constexpr float RadiusButton = 20;
constexpr float RadiusInput = 14;
constexpr float Outline = 3;
constexpr float OutlineThin = 2;

constexpr float ButtonHeight = 88;
constexpr float InputHeight = 80;
constexpr float ShadowOffset = 8;

}  // namespace Theme
