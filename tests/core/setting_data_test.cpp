/*
 * Checks how SettingData moves between its static fields, a Base64 record in the preferences and
 * the credential store. Save turns the fields into a BinaryNode object, stores it and flushes,
 * while the password goes to the credential store; Init reads both back. The fixture installs
 * in-memory fakes for the two stores, so a test can plant a record, call Init and look at the
 * fields, or call Save and look at the stores. As the fields are static, tests reset or spoil them
 * before Init to prove where a value came from.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/setting_data.h"
#include "net/base64.h"
#include "platform/fakes.h"
#include "platform/services.h"
#include "tests/kit/static_state.h"

namespace {

// A new fixture is built for each test, so the fakes start empty and saveCount starts at zero. The
// guard is declared first and is therefore destroyed last, after both fakes.
class SettingDataTest : public ::testing::Test {
protected:
    // Hands the platform layer pointers to the fixture's own fakes; this has to happen before the
    // first Save or Init, which reach the stores through it.
    void SetUp() override {
        Platform::Install(&prefs);
        Platform::Install(&credentials);
    }

    void StoreRecord(const BinaryNode& node) { StoreBytes(WriteBinaryNode(node)); }
    void StoreBytes(const std::vector<uint8_t>& bytes) {
        prefs.SetString("SettingData", Kesto::Base64Encode(bytes));
    }
    // Decodes what is in the preferences now, not the fields. A failure is recorded and an empty
    // node returned, so the caller's own checks still run without dereferencing an empty result.
    BinaryNode StoredRecord() const {
        auto bytes = Kesto::Base64Decode(prefs.GetString("SettingData"));
        EXPECT_TRUE(bytes);
        auto node = ReadBinaryNode(bytes ? *bytes : std::vector<uint8_t>{});
        EXPECT_TRUE(node);
        return node ? *node : BinaryNode();
    }
    // Apart from Music and the empty password, the values differ from the defaults, so a field
    // that was wrongly loaded is noticed. SavedPassword has to stay last: a test below patches its
    // tag by counting back from the end.
    static BinaryNode FullRecord() {
        BinaryNode r = BinaryNode::MakeObject();
        r.Set("PieceStyle", "2");
        r.Set("BoardSkin", "1");
        r.Set("Sound", "false");
        r.Set("Music", "true");
        r.Set("Vibrate", "false");
        r.Set("Language", "1");
        r.Set("SavedSignInMethod", "2");
        r.Set("SavedAccount", "alice");
        r.Set("SavedPassword", "");
        return r;
    }

    kit::StaticStateGuard statics;
    FakePreferences prefs;
    FakeCredentialStore credentials;
};

void Append(std::vector<uint8_t>& out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
}

// The length is written as a single byte, which equals the format's variable-length prefix only
// for keys shorter than 128 bytes.
void AppendKey(std::vector<uint8_t>& out, const std::string& key) {
    out.push_back(static_cast<uint8_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
}

}  // namespace

// Fixes the order, tags and size of the record. The header takes 5 bytes and the nine entries 16,
// 15, 8, 8, 10, 14, 23, 15 and 16, which makes 130.
TEST_F(SettingDataTest, DefaultRecordIsTheKnown130Bytes) {
    std::vector<uint8_t> expected;
    Append(expected, {2, 9, 0, 0, 0});
    // Only the lowest byte of the value is filled in, so this helper suits values from 0 to 255.
    auto intEntry = [&](const char* key, int v) { AppendKey(expected, key); Append(expected, {4, v, 0, 0, 0}); };
    auto boolEntry = [&](const char* key, bool v) { AppendKey(expected, key); Append(expected, {6, v ? 1 : 0}); };
    auto textEntry = [&](const char* key) { AppendKey(expected, key); Append(expected, {3, 0}); };
    intEntry("PieceStyle", 0);
    intEntry("BoardSkin", 0);
    boolEntry("Sound", true);
    boolEntry("Music", true);
    boolEntry("Vibrate", true);
    intEntry("Language", 0);
    intEntry("SavedSignInMethod", 0);
    textEntry("SavedAccount");
    textEntry("SavedPassword");
    ASSERT_EQ(expected.size(), 130u);

    std::vector<uint8_t> record = SettingData::RecordBytes();
    EXPECT_EQ(record, expected);

    // The "Sound" entry: key length 5, "Sound", a bool node holding true.
    const std::vector<uint8_t> sound = {0x05, 0x53, 0x6F, 0x75, 0x6E, 0x64, 0x06, 0x01};
    auto at = std::search(record.begin(), record.end(), sound.begin(), sound.end());
    ASSERT_NE(at, record.end());
    // Behind the 5-byte header lie PieceStyle (1 + 10 + 5 bytes) and BoardSkin (1 + 9 + 5 bytes),
    // so "Sound" starts at offset 36.
    EXPECT_EQ(at - record.begin(), 5 + 16 + 15);

    // Save stores exactly these bytes, Base64 encoded, and flushes.
    EXPECT_TRUE(SettingData::Save());
    EXPECT_EQ(prefs.GetString("SettingData"), Kesto::Base64Encode(expected));
    EXPECT_EQ(prefs.saveCount, 1);
}

TEST_F(SettingDataTest, SaveThenInitRestoresEveryField) {
    SettingData::PieceStyle = 3;
    // A negative number must survive too; fields are stored as they are, without a range check.
    SettingData::BoardSkin = -1;
    SettingData::Sound = false;
    SettingData::Music = true;
    SettingData::Vibrate = false;
    SettingData::Language = 4;
    SettingData::SavedSignInMethod = SignInMethod::Apple;
    SettingData::SavedAccount = "001234.abcdef.0420";
    SettingData::SavedPassword = "s3cret, with spaces";
    EXPECT_TRUE(SettingData::Save());

    // The password is in the credential store only.
    EXPECT_EQ(credentials.secret, "s3cret, with spaces");
    EXPECT_EQ(StoredRecord()["SavedPassword"].Text(), "");
    EXPECT_EQ(prefs.GetString("SettingData").find("s3cret"), std::string::npos);

    // Without this reset the checks below would pass on the values still in memory, even if Init
    // read nothing.
    SettingData::ResetToDefaults();
    SettingData::Init();
    EXPECT_EQ(SettingData::PieceStyle, 3);
    EXPECT_EQ(SettingData::BoardSkin, -1);
    EXPECT_FALSE(SettingData::Sound);
    EXPECT_TRUE(SettingData::Music);
    EXPECT_FALSE(SettingData::Vibrate);
    EXPECT_EQ(SettingData::Language, 4);
    EXPECT_EQ(SettingData::SavedSignInMethod, SignInMethod::Apple);
    EXPECT_EQ(SettingData::SavedAccount, "001234.abcdef.0420");
    EXPECT_EQ(SettingData::SavedPassword, "s3cret, with spaces");
    EXPECT_EQ(SettingData::LangString(), "tw");

    // An empty password removes the credential entry.
    SettingData::SavedPassword.clear();
    SettingData::Save();
    EXPECT_FALSE(credentials.secret);
}

// The account is free text, yet it is stored under whatever tag its characters allow. "007" must
// not become an int, or it would come back as "7".
TEST_F(SettingDataTest, AccountNameTagFollowsItsTextAndReadsBackUnchanged) {
    struct Case { const char* account; BinaryTag tag; };
    const Case cases[] = {
        {"12345", BinaryTag::Int},
        {"2147483647", BinaryTag::Int},
        {"007", BinaryTag::Text},
        {"alice", BinaryTag::Text},
        {"true", BinaryTag::Bool},
        {"", BinaryTag::Text},
    };
    std::vector<uint8_t> key;
    AppendKey(key, "SavedAccount");
    for (const Case& c : cases) {
        SettingData::ResetToDefaults();
        SettingData::SavedAccount = c.account;
        std::vector<uint8_t> record = SettingData::RecordBytes();
        // The search pattern includes the length byte, so it spans 1 + 12 bytes and at[13] is the
        // tag of the value.
        auto at = std::search(record.begin(), record.end(), key.begin(), key.end());
        ASSERT_NE(at, record.end()) << c.account;
        EXPECT_EQ(at[13], static_cast<uint8_t>(c.tag)) << c.account;

        SettingData::Save();
        SettingData::ResetToDefaults();
        SettingData::Init();
        EXPECT_EQ(SettingData::SavedAccount, c.account);
    }
    // "12345" takes an int node: 4 bytes of value instead of a length and five characters.
    SettingData::ResetToDefaults();
    SettingData::SavedAccount = "12345";
    std::vector<uint8_t> record = SettingData::RecordBytes();
    // An empty text node takes 2 bytes and an int node 5, hence 3 more than the default record.
    EXPECT_EQ(record.size(), 130u + 3u);
    // The last 16 bytes are the SavedPassword entry (1 + 13 + 2), so the five before them are the
    // account's node: tag 4, then 12345 = 0x3039 with the low byte first.
    EXPECT_EQ(std::vector<uint8_t>(record.end() - 16 - 5, record.end() - 16), (std::vector<uint8_t>{4, 0x39, 0x30, 0, 0}));
}

// A record counts as a whole or not at all. In several cases the entries before the damage are
// readable, and still none of their values may reach the fields.
TEST_F(SettingDataTest, UndecodableRecordKeepsEveryDefault) {
    auto withTag8 = [](bool deep) {
        BinaryNode r = FullRecord();
        std::vector<uint8_t> b = WriteBinaryNode(r);
        if (!deep) {
            // Replace the last entry's text tag (SavedPassword "") by 8.
            b[b.size() - 2] = 8;
        } else {
            BinaryNode nested = FullRecord();
            BinaryNode& list = nested.Set("Extra", BinaryNode::MakeArray());
            // Add returns the stored child, so "x" is set inside the array's object and its value
            // ends the whole record.
            list.Add(BinaryNode::MakeObject()).Set("x", "y");
            b = WriteBinaryNode(nested);
            // The innermost value "y" is a text node: tag 3, length 1, 'y'.
            b[b.size() - 3] = 8;
        }
        return b;
    };
    struct Case { const char* what; std::string stored; };
    const Case cases[] = {
        {"not base64", "@@@not base64@@@"},
        {"base64 of a truncated record", Kesto::Base64Encode([] {
             auto b = WriteBinaryNode(FullRecord());
             // Cuts the last node's two bytes and the final letter of its key; the eight entries
             // before it stay complete.
             b.resize(b.size() - 3);
             return b;
         }())},
        {"tag 8 in an entry", Kesto::Base64Encode(withTag8(false))},
        {"tag 8 nested", Kesto::Base64Encode(withTag8(true))},
        {"count beyond the data", Kesto::Base64Encode(std::vector<uint8_t>{2, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        prefs.SetString("SettingData", c.stored);
        // Set away from the defaults so that the checks show Init putting them back, not merely
        // leaving them alone.
        SettingData::PieceStyle = 7;
        SettingData::Sound = false;
        SettingData::Init();
        EXPECT_EQ(SettingData::PieceStyle, 0) << c.what;
        EXPECT_TRUE(SettingData::Sound) << c.what;
        EXPECT_EQ(SettingData::SavedAccount, "") << c.what;
        // Left as it was until the next Save overwrites it.
        EXPECT_EQ(prefs.GetString("SettingData"), c.stored) << c.what;
    }
    // The reader names the tag that spoiled the record.
    std::string error;
    EXPECT_FALSE(ReadBinaryNode(withTag8(true), &error));
    EXPECT_EQ(error, "Error deserializing JSON. Unknown tag: 8");
}

// Once a record decodes, an absent key reads as zero, false or empty and not as the default: Sound
// is false here although its default is true. The defaults stand only when there is no usable
// record.
TEST_F(SettingDataTest, MissingKeysReadAsZeroFalseAndEmpty) {
    BinaryNode r = BinaryNode::MakeObject();
    r.Set("PieceStyle", "2");
    r.Set("Music", "TRUE");
    StoreRecord(r);
    SettingData::Init();
    EXPECT_EQ(SettingData::PieceStyle, 2);
    EXPECT_EQ(SettingData::BoardSkin, 0);
    EXPECT_FALSE(SettingData::Sound);
    EXPECT_TRUE(SettingData::Music);
    EXPECT_FALSE(SettingData::Vibrate);
    EXPECT_EQ(SettingData::Language, 0);
    EXPECT_EQ(SettingData::SavedSignInMethod, SignInMethod::NotSet);
    EXPECT_EQ(SettingData::SavedAccount, "");

    // Texts where ints and bools are expected read tolerantly.
    struct Case { const char* text; bool asBool; int asInt; };
    // The same text goes into a bool and an int field. "12" is stored as an int node but is read
    // through its text, so as a bool it is true, being neither empty nor "false".
    for (const Case& c : {Case{"False", false, 0}, Case{"yes", true, 0}, Case{"", false, 0}, Case{"12", true, 12},
                          Case{" 3 ", true, 3}, Case{"1.5", true, 0}}) {
        BinaryNode t = BinaryNode::MakeObject();
        t.Set("Sound", c.text);
        t.Set("Language", c.text);
        StoreRecord(t);
        SettingData::Init();
        EXPECT_EQ(SettingData::Sound, c.asBool) << c.text;
        EXPECT_EQ(SettingData::Language, c.asInt) << c.text;
    }

    // A missing or empty preference keeps the defaults.
    prefs.DeleteKey("SettingData");
    SettingData::Init();
    EXPECT_TRUE(SettingData::Sound);
    prefs.SetString("SettingData", "");
    SettingData::Init();
    EXPECT_TRUE(SettingData::Vibrate);
    // Init has run many times by now without a flush, since no record here carried a password to
    // move.
    EXPECT_EQ(prefs.saveCount, 0);
}

TEST_F(SettingDataTest, PasswordOfAnOlderRecordMovesToTheCredentialStore) {
    BinaryNode old = FullRecord();
    old.Set("SavedPassword", "hunter2");
    StoreRecord(old);

    // With no password in the store, Init takes the one from the record, puts it in the store and
    // saves the record again without it, which is the single flush counted below.
    SettingData::Init();
    EXPECT_EQ(SettingData::SavedPassword, "hunter2");
    EXPECT_EQ(credentials.secret, "hunter2");
    EXPECT_EQ(prefs.saveCount, 1);
    BinaryNode rewritten = StoredRecord();
    EXPECT_EQ(rewritten["SavedPassword"].Text(), "");
    EXPECT_EQ(rewritten["SavedAccount"].Text(), "alice");
    // The rewrite must keep the other settings, so all nine entries are still there.
    EXPECT_EQ(rewritten.Count(), 9u);

    // The next start finds it in the store and rewrites nothing.
    SettingData::ResetToDefaults();
    SettingData::Init();
    EXPECT_EQ(SettingData::SavedPassword, "hunter2");
    EXPECT_EQ(prefs.saveCount, 1);
}

// When both places hold a password, the store's one is used and the record's is not copied over
// it. Nothing is moved, so there is no flush.
TEST_F(SettingDataTest, CredentialStoreWinsOverAnOlderRecord) {
    credentials.secret = "from-store";
    BinaryNode old = FullRecord();
    old.Set("SavedPassword", "from-record");
    StoreRecord(old);
    SettingData::Init();
    EXPECT_EQ(SettingData::SavedPassword, "from-store");
    EXPECT_EQ(prefs.saveCount, 0);
}

// First a record without a password: with the store unavailable, Init leaves the field empty.
TEST_F(SettingDataTest, WithoutACredentialStoreThePasswordIsNeverKeptInClear) {
    credentials.available = false;
    StoreRecord(FullRecord());
    SettingData::Init();
    EXPECT_EQ(SettingData::SavedPassword, "");

    // An older record's password serves this run, and the record loses it.
    BinaryNode old = FullRecord();
    old.Set("SavedPassword", "hunter2");
    StoreRecord(old);
    // The record is rewritten even though the store cannot take the password. From here on it
    // exists only in the static field, and a later start would find none.
    SettingData::Init();
    EXPECT_EQ(SettingData::SavedPassword, "hunter2");
    EXPECT_EQ(StoredRecord()["SavedPassword"].Text(), "");
    EXPECT_FALSE(credentials.secret);
}

// The record holds the index, not the code, so changing the order of this list would change the
// language of records already stored.
TEST_F(SettingDataTest, LangStringIsTheCodeAtLanguage) {
    const char* codes[] = {"en", "vi", "ja", "kr", "tw", "cn"};
    for (int i = 0; i < 6; ++i) {
        SettingData::Language = i;
        EXPECT_EQ(SettingData::LangString(), codes[i]);
    }
    SettingData::Language = 3;
    EXPECT_EQ(SettingData::LangString(), "kr");
    // A stored index outside the list falls back to English rather than reading past it.
    for (int bad : {6, -1, 1000}) {
        SettingData::Language = bad;
        EXPECT_EQ(SettingData::LangString(), "en") << bad;
    }
}

// Save returns the outcome of the flush, so a caller can tell that the settings may not have been
// stored.
TEST_F(SettingDataTest, FailedFlushIsReported) {
    prefs.failSave = true;
    EXPECT_FALSE(SettingData::Save());
}
