#pragma once
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/device.h"
#include "platform/preferences.h"
#include "platform/random.h"
#include "platform/storage.h"

// Where the rest of the tree reaches the platform's services. The composition root
// installs the real ones; until then (and in tests) in-memory fakes answer.
// Installed objects are borrowed: their owner keeps them alive while installed.
struct Platform {
    static IPreferences& Prefs();
    static ICredentialStore& Credentials();
    static IClock& Clock();
    static IRandom& Random();
    static IDeviceId& DeviceId();
    static IUrlOpener& UrlOpener();
    static IClipboard& Clipboard();
    static IDataFolder& DataFolder();
    static IAssets& Assets();

    static void Install(IPreferences* p);
    static void Install(ICredentialStore* p);
    static void Install(IClock* p);
    static void Install(IRandom* p);
    static void Install(IDeviceId* p);
    static void Install(IUrlOpener* p);
    static void Install(IClipboard* p);
    static void Install(IDataFolder* p);
    static void Install(IAssets* p);
    // Back to fresh fakes (tests call this between cases).
    static void ResetToFakes();
};
