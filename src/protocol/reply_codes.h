#pragma once
#include <cstdint>
#include <type_traits>

// The numbered answers and choices that travel in the game protocol's payloads, shared with the
// server so that both ends name them alike. A received byte may hold a value that has no name
// here; it keeps that value.

// The server's verdict on the client's version.
enum class VersionVerdict : uint8_t { Accepted = 0, OutOfDate = 1, NotCorrect = 2 };

// How a sign-in was made: the method byte of the sign-in request, echoed in the reply.
enum class LoginType : uint8_t { Guest = 0, Account = 1, Facebook = 2, Apple = 3 };

enum class SignInResult : uint8_t {
    Success = 0,
    Banned = 1,
    WrongAccountOrPassword = 2,
    AlreadySignedIn = 3,  // live on another connection
    DeviceBarred = 5,     // the device may register no more accounts
};

enum class CreateAccountResult : uint8_t { Success = 0, AccountTaken = 1, Refused = 2, DeviceBarred = 5 };

// Any code but Success is a failure.
enum class UpdateInfoResult : uint8_t { Success = 0, Refused = 1 };
enum class ChangePasswordResult : uint8_t { Success = 0, WrongOldPassword = 1 };

enum class JoinRoomResult : uint8_t { Joined = 0, RoomNotFound = 3 };
enum class MatchResult : uint8_t { Seated = 0, TableFull = 3 };
enum class ReadyResult : uint8_t { Accepted = 0, NotEnoughHearts = 1 };
enum class SitDownResult : uint8_t { Seated = 0, Refused = 1 };

// An answer to an undo request or a draw offer, both ways.
enum class RequestAnswer : uint8_t { Refused = 0, Accepted = 1 };

enum class ChatType : uint8_t { Emoji = 0, Text = 1 };
enum class OnlineStatus : uint8_t { Offline = 0, Online = 1 };

// The variant of a match request, a challenge and a table.
enum class GameType : uint8_t { Standard = 0, Covered = 1 };

// The byte that carries a code.
template <class E>
requires std::is_enum_v<E>
constexpr uint8_t CodeByte(E value) { return static_cast<uint8_t>(value); }
