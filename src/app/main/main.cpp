/*
 * Turns the command line into options and runs the application with them; when parsing yields no
 * options, it prints the parser's message and exits with its code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/pavoro_app.h"

int main(int argc, char** argv) {
    AppOptions defaults;
    defaults.assetRoot = FindAssetRoot(PAVORO_ASSET_DIR, PAVORO_INSTALLED_ASSETS);
    AppOptionsResult parsed = ParseAppOptions(std::vector<std::string>(argv + 1, argv + argc), defaults);
    if (!parsed.options) {
        std::fputs(parsed.message.c_str(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    PavoroApp app(*parsed.options);
    return app.Run();
}
