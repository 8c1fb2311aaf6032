/*
 * Hands out one process-wide set of services, each either an installed object or an in-memory
 * fake. Accessors and Install overloads meet in the single record behind State: Install stores a
 * borrowed pointer, and the matching accessor looks at it on each call, falling back to the fake
 * while it is null. The record has no lock, so install before other threads use the services.
 */
#include "platform/services.h"

#include <filesystem>
#include <memory>

#include "platform/fakes.h"

namespace {

struct Fakes {
    FakePreferences prefs;
    FakeCredentialStore credentials;
    FakeClock clock;
    FakeRandom random;
    FakeDeviceId deviceId;
    FakeUrlOpener urlOpener;
    FakeClipboard clipboard;
    FakeDataFolder dataFolder{(std::filesystem::temp_directory_path() / "pavoro-fake-data").string()};
    FakeAssets assets;
};

struct Installed {
    // Held by pointer, so that ResetToFakes can move-assign the record whether or not the fakes
    // themselves can be moved.
    std::unique_ptr<Fakes> fakes = std::make_unique<Fakes>();
    IPreferences* prefs = nullptr;
    ICredentialStore* credentials = nullptr;
    IClock* clock = nullptr;
    IRandom* random = nullptr;
    IDeviceId* deviceId = nullptr;
    IUrlOpener* urlOpener = nullptr;
    IClipboard* clipboard = nullptr;
    IDataFolder* dataFolder = nullptr;
    IAssets* assets = nullptr;
};

// Built on first use, so a call made during another file's static initialisation finds it ready.
Installed& State() {
    static Installed s;
    return s;
}

}  // namespace

IPreferences& Platform::Prefs() { auto& s = State(); return s.prefs ? *s.prefs : s.fakes->prefs; }
ICredentialStore& Platform::Credentials() { auto& s = State(); return s.credentials ? *s.credentials : s.fakes->credentials; }
IClock& Platform::Clock() { auto& s = State(); return s.clock ? *s.clock : s.fakes->clock; }
IRandom& Platform::Random() { auto& s = State(); return s.random ? *s.random : s.fakes->random; }
IDeviceId& Platform::DeviceId() { auto& s = State(); return s.deviceId ? *s.deviceId : s.fakes->deviceId; }
IUrlOpener& Platform::UrlOpener() { auto& s = State(); return s.urlOpener ? *s.urlOpener : s.fakes->urlOpener; }
IClipboard& Platform::Clipboard() { auto& s = State(); return s.clipboard ? *s.clipboard : s.fakes->clipboard; }
IDataFolder& Platform::DataFolder() { auto& s = State(); return s.dataFolder ? *s.dataFolder : s.fakes->dataFolder; }
IAssets& Platform::Assets() { auto& s = State(); return s.assets ? *s.assets : s.fakes->assets; }

// Null uninstalls: the accessor then returns the same fake as before, with its state kept.
void Platform::Install(IPreferences* p) { State().prefs = p; }
void Platform::Install(ICredentialStore* p) { State().credentials = p; }
void Platform::Install(IClock* p) { State().clock = p; }
void Platform::Install(IRandom* p) { State().random = p; }
void Platform::Install(IDeviceId* p) { State().deviceId = p; }
void Platform::Install(IUrlOpener* p) { State().urlOpener = p; }
void Platform::Install(IClipboard* p) { State().clipboard = p; }
void Platform::Install(IDataFolder* p) { State().dataFolder = p; }
void Platform::Install(IAssets* p) { State().assets = p; }

void Platform::ResetToFakes() {
    auto& s = State();
    // Clears the installed pointers and destroys the old fakes, so references to a fake taken
    // earlier dangle from here on.
    s = Installed{};
}
