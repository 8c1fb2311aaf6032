#pragma once
// Steps a player takes in many end-to-end tests: signing in or registering from the first
// dialog, and tapping a control once nothing covers it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/e2e/e2e_harness.h"

namespace e2e {

inline const std::string kLogin = "Canvas/LoginDialog";
inline const std::string kLoginAccount = kLogin + "/Panel/SignInField/Account";
inline const std::string kLoginPassword = kLogin + "/Panel/SignInField/Password";
inline const std::string kMenuName = "Canvas/MenuUI/Summary/UserName";
inline const std::string kMenuHeart = "Canvas/MenuUI/Summary/Heart";
inline const std::string kMenuSignOut = "Canvas/MenuUI/Summary/SignOut";

// The text a node shows; empty when it is not in the scene.
inline std::string Text(Client& c, const std::string& path) {
    const Json node = c.SceneNode(path);
    return node.is_object() && node["text"].is_string() ? node["text"].get<std::string>() : "";
}

// Taps `path` as soon as nothing covers it (an overlay fading, a dialog sliding in), within
// `seconds`.
inline bool TapWhenFree(Client& c, const std::string& path, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!c.Tap(path)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        c.Send("wait 0.05");
    }
    return true;
}

// Until the node at `path` shows exactly `text`.
inline bool UntilTextAt(Client& c, const std::string& path, const std::string& text, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Text(c, path) != text) {
        if (std::chrono::steady_clock::now() >= end) return false;
        c.Send("wait 0.05");
    }
    return true;
}

// Until the node at `path` has left the scene (closed, or hidden).
inline bool UntilGone(Client& c, const std::string& path, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!c.SceneNode(path).is_null()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        c.Send("wait 0.05");
    }
    return true;
}

// Registers `account` from the sign-in dialog and waits for the menu with its name.
inline ::testing::AssertionResult Register(Client& c, const std::string& account, const std::string& password) {
    if (!c.Until(kLoginAccount, 15)) return ::testing::AssertionFailure() << "no sign-in dialog";
    if (!c.Tap(kLogin + "/Panel/Tabs/RegisterButton")) return ::testing::AssertionFailure() << "no register tab";
    for (const auto& [field, text] : {std::pair{"RegAccount", account}, {"RegPass", password}, {"RegRePass", password}})
        if (!c.Send("type " + kLogin + "/Panel/RegisterField/" + field + " " + text)["ok"])
            return ::testing::AssertionFailure() << "cannot type into " << field;
    if (!c.Tap(kLogin + "/Panel/RegisterField/Submit")) return ::testing::AssertionFailure() << "no submit";
    if (!UntilTextAt(c, kMenuName, account, 15)) return ::testing::AssertionFailure() << "the menu never named " << account;
    return ::testing::AssertionSuccess();
}

// Signs in with an account from the sign-in dialog; true when the menu names it.
inline ::testing::AssertionResult SignIn(Client& c, const std::string& account, const std::string& password) {
    if (!c.Until(kLoginAccount, 15)) return ::testing::AssertionFailure() << "no sign-in dialog";
    if (!c.Send("type " + kLoginAccount + " " + account)["ok"] || !c.Send("type " + kLoginPassword + " " + password)["ok"])
        return ::testing::AssertionFailure() << "cannot type the account";
    if (!c.Send("submit " + kLoginPassword)["ok"]) return ::testing::AssertionFailure() << "cannot submit";
    if (!UntilTextAt(c, kMenuName, account, 15)) return ::testing::AssertionFailure() << "the menu never named " << account;
    return ::testing::AssertionSuccess();
}

// Plays as a guest from the sign-in dialog, until the signed-in menu shows.
inline ::testing::AssertionResult PlayNow(Client& c) {
    if (!c.Until(kLogin + "/Panel/PlayNow", 15)) return ::testing::AssertionFailure() << "no play-now";
    if (!c.Tap(kLogin + "/Panel/PlayNow")) return ::testing::AssertionFailure() << "play-now is covered";
    if (!c.Until(kMenuSignOut, 15)) return ::testing::AssertionFailure() << "not signed in";
    return ::testing::AssertionSuccess();
}

// A client with no ads, against `server`.
inline Client::Options NoAds(const Server& server) {
    Client::Options o;
    o.serverUrl = server.Url();
    o.extraArgs = {"--ads", "none"};
    return o;
}

}  // namespace e2e
