/*
 * Turns the command line into ServerOptions. Parse starts from the defaults, walks the arguments
 * once and stops at the first bad one with a message; a repeated option overwrites its earlier
 * value. Rules that tie two options together wait until the walk is over, so their order does not
 * matter. StoreAddress and ResolveKey then work on the parsed result: the first derives the
 * database address, the second fills in a key that was not given and so has to run before the key
 * is used.
 */
#include "server/core/server_options.h"

#include <cstdlib>
#include <filesystem>

#include "server/core/server_assets.h"
#include "server/core/text_utils.h"
#include "server/store/open_storage.h"

// The ranges and defaults named here are plain text, not taken from the code that applies them.
// Whoever changes a limit in Parse or a default in the settings has to change this text too.
const char* ServerOptions::Usage() {
    return "usage: pavoro-server [options]\n"
           "  --port N          port on 127.0.0.1 (0, the default, picks a free one)\n"
           "  --data DIR        folder of the database (default: the current folder)\n"
           "  --store STORE     where players and games are kept: sqlite:PATH (default: the file\n"
           "                    pavoro-server.db in the data folder) or postgresql://USER@HOST:PORT/DB\n"
           "  --bot-wait S      seconds a lone player waits before the bot sits down (0 = no bot)\n"
           "  --bot-level L     how hard the bot plays: easy, normal (the default) or hard\n"
           "                    (against fairy-stockfish at 0.5 s a move: easy for a beginner to beat,\n"
           "                    far below Skill Level 0; normal 40-60 % against Skill Level 5; hard\n"
           "                    its whole budget, aimed at 50 % against Skill Level 15)\n"
           "  --bot-threads N   threads of one hard-level answer while the bot pool has cores to\n"
           "                    spare (1 to 16, default 1); a busy pool gives each answer one\n"
           "  --bot-table-bits N  the bot's transposition table: 2^N entries of 16 bytes on each\n"
           "                    bot thread (10 to 24; default: the level's own, 19 for hard)\n"
           "  --key TEXT        key text of the encrypted sign-in messages (must match the client;\n"
           "                    default: \"EncryptKey\" of config/server.json in the assets folder,\n"
           "                    $PAVORO_ASSETS or the built-in one)\n"
           "  --min-version N   lowest client version allowed to sign in\n"
           "  --locale CODE     country code answered to players who have none\n"
           "  --max-connections N   connections served at once; more are turned away\n"
           "  --idle-seconds S  a connection that sends nothing this long is closed\n"
           "  --ping-quiet S    a connection silent this long is pinged (default 15)\n"
           "  --ping-answer S   and dropped when nothing comes within this long (default 10)\n"
           "  --no-address-limits  no ration of connections and sign-ins per address (behind a\n"
           "                    proxy that hides the players' addresses)\n"
           "  --gift-every S    seconds between a player's gifts (default a day; 0 = every request)\n"
           "  --gift-hearts N   hearts of the gift (0 = no gift)\n"
           "  --max-moves N     a game that reaches N moves is drawn by force (default 300)\n"
           "  --cluster redis://HOST:PORT   serve as one node of several sharing a service\n"
           "                    through that Redis (with --node-id)\n"
           "  --node-id N       this node's number in the cluster, 1 to 1023\n"
           "  --help            this text\n";
}

namespace {
// The territory of LANG ("en_US.UTF-8" -> "us"), as a local player's likely country.
std::string LocaleFromEnvironment() {
    const char* lang = std::getenv("LANG");
    // getenv gives null for an unset variable, and building a string from null is undefined.
    if (!lang) return {};
    std::string s(lang);
    size_t u = s.find('_');
    // Two characters must follow the underscore. "en_US" has size 5 with the underscore at 2, and
    // 2 + 3 fits; "en_U" has size 4 and gives no code, as does "C", which has no underscore.
    if (u == std::string::npos || u + 3 > s.size()) return {};
    std::string code = s.substr(u + 1, 2);
    for (char& c : code) {
        // Lowered by plain ASCII arithmetic, so the result does not depend on the C locale: "U" is
        // 85 - 65 + 97 = 117, "u". One character that is no letter voids the whole code.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z') return {};
    }
    return code;
}
}  // namespace

std::optional<ServerOptions> ServerOptions::Parse(const std::vector<std::string>& args, std::string* error) {
    ServerOptions o;
    // Set before the walk so that --locale can replace it. It may be empty.
    o.Settings.DefaultLocale = LocaleFromEnvironment();
    auto fail = [&](const std::string& msg) -> std::optional<ServerOptions> {
        // The caller may pass null when it does not want the reason.
        if (error) *error = msg;
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Taking the value also moves the loop past it, so a branch may call this only once. The
        // next argument is taken whatever it looks like, and null means there was none.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        // The next argument as seconds from 0 to a day.
        auto seconds = [&]() -> std::optional<double> {
            const std::string* v = value();
            char* end = nullptr;
            // end marks where the number stopped: "2.5" is read to its end, while "5s" stops at
            // the "s" and is refused below.
            double s = v ? std::strtod(v->c_str(), &end) : -1;
            // Written as !(s >= 0) because strtod also accepts "nan", for which every comparison
            // is false; s < 0 would let it through. Infinity fails the upper limit.
            if (!v || end == v->c_str() || *end != '\0' || !(s >= 0) || s > 86400) return std::nullopt;
            return s;
        };
        if (a == "--help" || a == "-h") {
            // Only sets the flag. The walk goes on, so a bad option after --help is still an
            // error.
            o.Help = true;
        } else if (a == "--port") {
            const std::string* v = value();
            auto n = v ? ServerText::ParseInt(*v) : std::nullopt;
            // The range has to be tested before the cast to 16 bits: 65536 would turn into 0,
            // which asks for any free port.
            if (!n || *n < 0 || *n > 65535) return fail("--port needs a number from 0 to 65535");
            o.Port = static_cast<uint16_t>(*n);
        } else if (a == "--data") {
            const std::string* v = value();
            if (!v || v->empty()) return fail("--data needs a folder");
            o.DataDir = *v;
        } else if (a == "--store") {
            const std::string* v = value();
            // Only the form of the address is judged; nothing is opened yet.
            if (!v || !IsStoreAddress(*v)) return fail("--store needs sqlite:PATH or postgresql://...");
            o.Store = *v;
        } else if (a == "--bot-wait") {
            auto s = seconds();
            // Zero is valid here and means no bot, unlike for the idle and ping options.
            if (!s) return fail("--bot-wait needs seconds (0 = no bot)");
            o.Settings.BotWaitSeconds = *s;
        } else if (a == "--bot-level") {
            const std::string* v = value();
            auto level = v ? ParseBotLevel(*v) : std::nullopt;
            if (!level) return fail("--bot-level needs easy, normal or hard");
            o.Settings.BotLevel = *level;
        } else if (a == "--bot-threads") {
            const std::string* v = value();
            auto n = v ? ServerText::ParseInt(*v) : std::nullopt;
            if (!n || *n < 1 || *n > 16) return fail("--bot-threads needs a number from 1 to 16");
            o.Settings.BotThreads = static_cast<int32_t>(*n);
        } else if (a == "--bot-table-bits") {
            const std::string* v = value();
            auto n = v ? ServerText::ParseInt(*v) : std::nullopt;
            // At 16 bytes an entry, 10 bits make 16 KiB and 24 bits 256 MiB, and each bot thread
            // has its own table.
            if (!n || *n < 10 || *n > 24) return fail("--bot-table-bits needs a number from 10 to 24");
            o.Settings.BotTableBits = static_cast<int32_t>(*n);
        } else if (a == "--key") {
            const std::string* v = value();
            // An empty key is refused because ResolveKey takes an empty one to mean that none was
            // given.
            if (!v || v->empty()) return fail("--key needs a text");
            o.Settings.EncryptKey = *v;
        } else if (a == "--min-version") {
            const std::string* v = value();
            auto n = v ? ServerText::ParseInt(*v) : std::nullopt;
            // The upper limit keeps the cast to 32 bits from changing the number.
            if (!n || *n < 0 || *n > INT32_MAX) return fail("--min-version needs a number");
            o.Settings.MinClientVersion = static_cast<int32_t>(*n);
        } else if (a == "--gift-every") {
            const std::string* v = value();
            auto n = v ? ServerText::ParseInt(*v) : std::nullopt;
            // At most 366 days, 31622400 seconds.
            if (!n || *n < 0 || *n > 366LL * 86400) return fail("--gift-every needs seconds (0 = every request)");
            o.Settings.GiftEverySeconds = *n;
        } else if (a == "--gift-hearts") {
            const std::string* v = value();
            auto n = v ? ServerText::ParseInt(*v) : std::nullopt;
            if (!n || *n < 0 || *n > 1000) return fail("--gift-hearts needs a number from 0 to 1000");
            o.Settings.GiftHearts = static_cast<int32_t>(*n);
        } else if (a == "--locale") {
            const std::string* v = value();
            // The limit is 8 bytes. An empty text is accepted and clears the guess made from LANG.
            if (!v || v->size() > 8) return fail("--locale needs a country code");
            o.Settings.DefaultLocale = *v;
        } else if (a == "--max-connections") {
            const std::string* v = value();
            auto n = v ? ServerText::ParseInt(*v) : std::nullopt;
            if (!n || *n < 1 || *n > 1000000) return fail("--max-connections needs a number from 1 to 1000000");
            o.Settings.MaxConnections = static_cast<int32_t>(*n);
        } else if (a == "--idle-seconds") {
            auto s = seconds();
            // seconds() lets 0 through, so it is ruled out here: a limit of no time would leave a
            // connection none to send anything.
            if (!s || *s <= 0) return fail("--idle-seconds needs seconds");
            o.Settings.IdleSeconds = *s;
        } else if (a == "--no-address-limits") {
            // Zero switches these limits off. The total set by --max-connections is a separate
            // field and still holds.
            o.Settings.ConnectBurst = 0;
            o.Settings.SignInBurst = 0;
            o.Settings.MaxConnectionsPerAddress = 0;
        } else if (a == "--ping-quiet" || a == "--ping-answer") {
            auto s = seconds();
            // The two ping options share this branch, so the message takes its name from the
            // argument.
            if (!s || *s <= 0) return fail(a + " needs seconds");
            (a == "--ping-quiet" ? o.Settings.PingQuietSeconds : o.Settings.PingAnswerSeconds) = *s;
        } else if (a == "--max-moves") {
            const std::string* v = value();
            auto n = v ? ServerText::ParseInt(*v) : std::nullopt;
            if (!n || *n < 1 || *n > 100000) return fail("--max-moves needs a number from 1 to 100000");
            o.Settings.MaxMoves = static_cast<int32_t>(*n);
        } else if (a == "--cluster") {
            const std::string* v = value();
            if (!v || v->empty()) return fail("--cluster needs redis://HOST:PORT");
            o.Cluster = *v;
        } else if (a == "--node-id") {
            const std::string* v = value();
            auto n = v ? ServerText::ParseInt(*v) : std::nullopt;
            // Zero must stay out of range, since the checks after the loop read NodeId 0 as not
            // given.
            if (!n || *n < 1 || *n > 1023) return fail("--node-id needs a number from 1 to 1023");
            o.NodeId = static_cast<int32_t>(*n);
        } else {
            return fail("unknown option: " + a);
        }
    }
    // The two cluster options are valid only together. Testing here, after the last argument, lets
    // them come in either order.
    if (!o.Cluster.empty() && o.NodeId == 0) return fail("--cluster needs --node-id");
    if (o.Cluster.empty() && o.NodeId != 0) return fail("--node-id needs --cluster");
    return o;
}

std::string ServerOptions::StoreAddress() const {
    // A given store wins, and the data folder then has no part in the address. Otherwise "--data
    // /srv/x" gives "sqlite:/srv/x/pavoro-server.db".
    if (!Store.empty()) return Store;
    return "sqlite:" + (std::filesystem::path(DataDir) / "pavoro-server.db").string();
}

bool ServerOptions::ResolveKey(const std::string& assetsRoot, std::string* error) {
    // A key from the command line wins, and the settings file is then not read at all, so it may
    // be missing.
    if (!Settings.EncryptKey.empty()) return true;
    std::string why;
    // The reason is collected in a local text, so LoadKey gets a valid pointer even when the
    // caller passed null.
    auto key = ServerAssets::LoadKey(assetsRoot, &why);
    if (!key) {
        // The message joins that reason with the way out, and Settings stays unchanged on failure.
        if (error) *error = "no key text for the encrypted sign-in messages (" + why + "); pass --key TEXT";
        return false;
    }
    Settings.EncryptKey = std::move(*key);
    return true;
}
