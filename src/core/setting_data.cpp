#include "core/setting_data.h"

#include <charconv>

#include "net/base64.h"
#include "platform/services.h"

namespace {

std::string BoolText(bool v) { return v ? "true" : "false"; }

// The credential store's one secret: the password, then the resume code after a line break (a
// password holds no control characters, and an entry written before codes were kept is the
// password alone).
std::string SecretOf(const std::string& password, int32_t resumeCode) {
    if (password.empty() || resumeCode == 0) return password;
    return password + "\n" + std::to_string(resumeCode);
}

void ReadSecret(const std::string& secret, std::string& password, int32_t& resumeCode) {
    const size_t cut = secret.rfind('\n');
    password = secret.substr(0, cut);
    resumeCode = 0;
    if (cut == std::string::npos) return;
    const std::string code = secret.substr(cut + 1);
    int32_t v = 0;
    auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), v);
    if (ec == std::errc() && end == code.data() + code.size()) resumeCode = v;
}

}  // namespace

const std::string& SettingData::LangString() {
    // A record from elsewhere may hold any index; never read outside the list.
    if (Language < 0 || static_cast<size_t>(Language) >= Lang.size()) return Lang[0];
    return Lang[static_cast<size_t>(Language)];
}

void SettingData::ResetToDefaults() {
    PieceStyle = 0;
    BoardSkin = 0;
    Sound = true;
    Music = true;
    Vibrate = true;
    Language = 0;
    SavedSignInMethod = SignInMethod::NotSet;
    SavedAccount.clear();
    SavedPassword.clear();
    SavedResumeCode = 0;
    MoveNotation = 0;
    BoardCoordinates = 0;
}

BinaryNode SettingData::ToNode() {
    BinaryNode o = BinaryNode::MakeObject();
    o.Set("PieceStyle", std::to_string(PieceStyle));
    o.Set("BoardSkin", std::to_string(BoardSkin));
    o.Set("Sound", BoolText(Sound));
    o.Set("Music", BoolText(Music));
    o.Set("Vibrate", BoolText(Vibrate));
    o.Set("Language", std::to_string(Language));
    o.Set("SavedSignInMethod", std::to_string(static_cast<int32_t>(SavedSignInMethod)));
    o.Set("SavedAccount", SavedAccount);
    // The password has its own protected store.
    o.Set("SavedPassword", std::string());
    return o;
}

std::vector<uint8_t> SettingData::RecordBytes() { return WriteBinaryNode(ToNode()); }

void SettingData::Init() {
    ResetToDefaults();
    const int notation = Platform::Prefs().GetInt(NotationPrefKey, 0);
    MoveNotation = notation >= 0 && static_cast<size_t>(notation) < MoveNotations.size() ? notation : 0;
    const int coordinates = Platform::Prefs().GetInt(CoordinatesPrefKey, 0);
    BoardCoordinates =
        coordinates >= 0 && static_cast<size_t>(coordinates) < BoardCoordinateStyles.size() ? coordinates : 0;

    std::string stored = Platform::Prefs().GetString(PrefKey);
    if (stored.empty()) return;
    auto bytes = Kesto::Base64Decode(stored);
    if (!bytes) return;
    auto record = ReadBinaryNode(*bytes);
    // An undecodable record is ignored; the next Save overwrites it.
    if (!record) return;

    // Missing keys read as 0, false and "", not as the defaults.
    const BinaryNode& r = *record;
    PieceStyle = r["PieceStyle"].AsInt();
    BoardSkin = r["BoardSkin"].AsInt();
    Sound = r["Sound"].AsBool();
    Music = r["Music"].AsBool();
    Vibrate = r["Vibrate"].AsBool();
    Language = r["Language"].AsInt();
    SavedSignInMethod = static_cast<SignInMethod>(r["SavedSignInMethod"].AsInt());
    SavedAccount = r["SavedAccount"].Text();

    auto secret = Platform::Credentials().Load();
    if (secret && !secret->empty()) {
        ReadSecret(*secret, SavedPassword, SavedResumeCode);
        return;
    }
    const std::string& oldPassword = r["SavedPassword"].Text();
    if (!oldPassword.empty()) {
        // An older record kept the password in clear: move it to the credential store
        // and rewrite the record without it at once. Without a protected store the
        // password serves this run only, rather than staying in clear.
        SavedPassword = oldPassword;
        Save();
    }
}

bool SettingData::Save() {
    std::string text = Kesto::Base64Encode(RecordBytes());
    Platform::Credentials().Store(SecretOf(SavedPassword, SavedResumeCode));
    Platform::Prefs().SetString(PrefKey, text);
    Platform::Prefs().SetInt(NotationPrefKey, MoveNotation);
    Platform::Prefs().SetInt(CoordinatesPrefKey, BoardCoordinates);
    return Platform::Prefs().Save();
}
