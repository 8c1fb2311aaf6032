// Any text as a language file, then each of its lines as a key (plain or composite)
// against that table: nothing may read out of bounds or throw.
#include <cstdlib>
#include <string>

#include "i18n/language_csv.h"
#include "i18n/language_manager.h"
#include "i18n/language_utils.h"
#include "platform/fakes.h"
#include "platform/services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakeAssets assets;
    static FakePreferences prefs;
    static bool installed = [] {
        Platform::Install(&assets);
        Platform::Install(&prefs);
        return true;
    }();
    (void)installed;

    std::string text(reinterpret_cast<const char*>(data), size);
    assets.files["lang/fz"] = text;
    LanguageManager manager;
    manager.LoadLanguage("fz");
    ForEachLine(text, [&](std::string_view line) {
        if (line.find_first_of("\r\n") != std::string_view::npos) std::abort();
        for (const std::string& field : SplitCsvLine(line)) {
            if (field.size() > line.size()) std::abort();
        }
        LanguageUtils::L(line, true);
        LanguageUtils::LB(line);
    });
    return 0;
}
