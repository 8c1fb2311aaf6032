#pragma once
#include <cstdint>

// How the player last signed in, as the settings record stores it. The sign-in
// message numbers the methods differently (guest 0, account 1, Facebook 2, Apple 3).
enum class SignInMethod : int32_t {
    NotSet = 0,
    Guest = 1,
    Account = 2,
    Facebook = 3,
    Apple = 4,
};
