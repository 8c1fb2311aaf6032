#pragma once
// The client's composition root: installs the desktop services, builds the scene and runs the
// frame loop, with a window or headless.
#include <memory>

#include "app/app_options.h"
#include "platform/engine/engine.h"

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
    // client runtime adds the other screens and their controller.
    static void BuildScene(Engine& engine);

private:
    struct Services;
    AppOptions mOptions;
    std::unique_ptr<Services> mServices;
    Engine mEngine;
};
