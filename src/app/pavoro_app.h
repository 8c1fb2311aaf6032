#pragma once
// The client's composition root: installs the desktop services, builds the scene and runs the
// frame loop, with a window or headless.
#include <memory>
#include <optional>
#include <string>

#include "app/app_options.h"
#include "platform/engine/engine.h"
#include "platform/sdl/sdl_backend.h"

class PavoroApp {
public:
    explicit PavoroApp(AppOptions options);
    ~PavoroApp();
    // Runs until the window closes, a stop signal arrives or the frame count is reached;
    // returns the process exit code.
    int Run();

    const AppOptions& Options() const { return mOptions; }
    Engine& GetEngine() { return mEngine; }
    // The world and the game screen every mode shows (tools build them on their own engine); the
    // client runtime adds the other screens and their controller. With adsOn false no ad is ever
    // shown and a rewarded offer fails.
    static void BuildScene(Engine& engine, bool adsOn = true);
    // The preference that turns the ads off with "none" ("house" or unset: the house network);
    // --ads sets it.
    static constexpr const char* AdsPreference = "ads";
    static bool AdsOn(const AppOptions& options);
    // The window's place and size at the end of a run, kept for the next as "X Y W H M" (M: 1
    // when maximised); nullopt for a text that is not one.
    static constexpr const char* WindowPreference = "WindowPlacement";
    static std::string PlacementText(const WindowPlacement& placement);
    static std::optional<WindowPlacement> ParsePlacement(const std::string& text);

private:
    struct Services;
    AppOptions mOptions;
    std::unique_ptr<Services> mServices;
    Engine mEngine;
};
