#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/binary_node.h"
#include "core/sign_in_method.h"

// The player's persistent choices. Static fields that any part reads and writes
// directly; Init loads them once at start-up, Save writes all of them back.
// The record lives under the "SettingData" preference as Base64 of one binary node;
// the account password never goes into it, only into the platform credential store.
class SettingData {
public:
    static inline int32_t PieceStyle = 0;
    static inline int32_t BoardSkin = 0;
    static inline bool Sound = true;
    static inline bool Music = true;
    static inline bool Vibrate = true;
    // Index into Lang.
    static inline int32_t Language = 0;
    static inline SignInMethod SavedSignInMethod = SignInMethod::NotSet;
    // Account name for Account, the Apple user identifier for Apple.
    static inline std::string SavedAccount;
    // Kept in memory here; persisted only in the credential store.
    static inline std::string SavedPassword;
    // The resume code of the account's last sign-in: shown at the next one, it tells the server
    // that this is a device the account has used. A credential like the password, so kept with
    // it in the credential store (0: none).
    static inline int32_t SavedResumeCode = 0;

    // How the review's move list writes moves: an index into MoveNotations. Kept under its own
    // preference key, beside the record, so that the record keeps its nine entries.
    static inline int32_t MoveNotation = 0;
    static inline const std::array<std::string, 3> MoveNotations = {"WXF", "Chinese", "ICCS"};
    static constexpr const char* NotationPrefKey = "MoveNotation";
    // What the board shows along its edges: an index into BoardCoordinateStyles (file numbers
    // per side, letters and ranks, nothing), kept beside the record like the notation.
    static inline int32_t BoardCoordinates = 0;
    static inline const std::array<std::string, 3> BoardCoordinateStyles = {"WXF", "ICCS", "None"};
    static constexpr const char* CoordinatesPrefKey = "BoardCoordinates";

    static inline const std::array<std::string, 6> Lang = {"en", "vi", "ja", "kr", "tw", "cn"};

    static constexpr const char* PrefKey = "SettingData";

    // The current language code; "en" for an index outside Lang.
    static const std::string& LangString();

    // Loads the record (defaults when it is missing or undecodable) and the password,
    // moving a password found in an older record into the credential store.
    static void Init();
    // Writes the record and the password and flushes the preferences; false when the
    // preferences could not be written.
    static bool Save();

    // Back to the built-in defaults (start-up state; tests use it between cases).
    static void ResetToDefaults();

    // The record as written by Save, before Base64.
    static BinaryNode ToNode();
    static std::vector<uint8_t> RecordBytes();
};
