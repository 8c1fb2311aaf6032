#pragma once
// What the screens and the message listeners ask of the application controller. The controller
// (app/) sits above every screen folder, so they reach it through this interface, the one way up
// besides the listeners; app/ sets `instance` when it builds the scene.
#include <cstdint>
#include <functional>

class Node;

class AppController {
public:
    static inline AppController* instance = nullptr;

    virtual ~AppController() = default;

    // Signs in with the saved method.
    virtual void StartSignIn() = 0;
    virtual void StartGuestSignIn() = 0;
    virtual void StartFBLogin() = 0;
    virtual void StartAppleLogin() = 0;

    // The menu in front (with the dialog the game was entered from); the game screen in front.
    virtual void SwitchToMenu() = 0;
    virtual void SwitchToGame(Node* lastShowObject) = 0;
    // One call of `callback` after a timed wait of `seconds`.
    virtual void WaitToDo(float seconds, std::function<void()> callback) = 0;
    // The game's page in the platform's store.
    virtual void GoToStore() = 0;
    // Ends the application (after the frame that asked).
    virtual void Quit() = 0;

    // The menu's summary of the signed-in player (name, hearts, ratings, picture, flag).
    virtual void UpdateBasicInfo() = 0;
    // The signed-in player's hearts or a rating changed in play: the cached copy of the own profile
    // takes the new value, so that the profile opened now shows it.
    virtual void OnUpdateHeart(int32_t newHeart) = 0;
    virtual void OnUpdateElo(bool isDark, int32_t newElo) = 0;
};
