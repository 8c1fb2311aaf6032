#pragma once
// The window's shape, decided in this one place: every screen, the camera and the ads follow it
// (through Engine::Form and the engine's resize event) and keep no threshold of their own.

enum class FormFactor {
    Portrait,   // taller than wide, or about square
    Tall,       // a portrait window with room for a banner row under the screens
    Landscape,  // wider than tall
};

// A window turns landscape once it is clearly wider than tall and turns back once it is no
// longer wider than tall; in between it keeps what it was, so that a window dragged about a
// square shape does not flap between the two arrangements.
constexpr double kLandscapeFrom = 1.1;  // width / height at which a portrait window turns landscape
constexpr double kPortraitBelow = 1.0;  // width / height below which a landscape window turns back
// Height / width above which a portrait window is tall.
constexpr double kTallFrom = 1.66;

constexpr FormFactor FormFactorFor(int width, int height, FormFactor previous = FormFactor::Portrait) {
    if (width <= 0 || height <= 0) return previous;
    const double wide = static_cast<double>(width) / height;
    const bool landscape = previous == FormFactor::Landscape ? wide >= kPortraitBelow : wide >= kLandscapeFrom;
    if (landscape) return FormFactor::Landscape;
    return static_cast<double>(height) / width > kTallFrom ? FormFactor::Tall : FormFactor::Portrait;
}

constexpr bool IsLandscape(FormFactor f) { return f == FormFactor::Landscape; }
