// Arbitrary frames and queries from three connections into the server's dispatch, two of them
// signed in and seated at a running table, so that the game paths see the garbage too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/aes.h"
#include "server/core/game_server.h"
#include "server/store/sqlite_storage.h"
#include "tests/server/fakes.h"
#include "tests/server/proto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SqliteStorage storage;
    if (!storage.Open(":memory:")) return 0;
    ServerSettings settings;
    settings.EncryptKey = proto::kKey;
    settings.RandomSeed = 1;
    settings.PwHashOpsLimit = 1;
    settings.PwHashMemLimit = 8192;
    settings.BotWaitSeconds = 1;
    settings.BotThinkSeconds = 0.001;
    settings.FloodBurst = 1e9;
    settings.AuthBurst = 1e9;
    FakeHost host;
    InlineBotRunner bots;
    GameServer server(settings, storage, host, bots);
    std::vector<std::shared_ptr<FakeConnection>> conns;
    std::vector<uint64_t> ids;
    for (int i = 0; i < 3; ++i) {
        conns.push_back(std::make_shared<FakeConnection>());
        ids.push_back(server.OnOpen(conns.back()));
    }
    auto send = [&](int i, const std::vector<uint8_t>& f) { server.OnBinary(ids[i], f.data(), f.size()); };
    send(0, proto::SignInGuest("fuzz-a", "Alice"));
    send(1, proto::SignInGuest("fuzz-b", "Bobby"));
    send(0, proto::Match(0));
    send(1, proto::Match(0));
    send(0, proto::Ready());
    send(1, proto::Ready());

    // Input: records of [conn byte][kind byte][length byte][bytes]; kind bit 0 = text, bit 1 = a
    // clock tick after it, bit 2 = encrypt the payload after the header.
    size_t i = 0;
    while (i + 3 <= size) {
        int conn = data[i] % 3;
        bool text = data[i + 1] & 1;
        bool tick = data[i + 1] & 2;
        size_t n = data[i + 2];
        i += 3;
        n = std::min(n, size - i);
        if (text) {
            server.OnText(ids[conn], std::string_view(reinterpret_cast<const char*>(data + i), n));
        } else if ((data[i - 2] & 4) && n >= 4) {
            // Encrypted as a client would, so the auth payload readers see arbitrary plain text.
            std::vector<uint8_t> plain(data + i + 4, data + i + n);
            std::vector<uint8_t> frame(data + i, data + i + 4);
            frame[2] = 1;
            auto cipher = Kesto::AES::Encrypt(plain, proto::kKey);
            frame.insert(frame.end(), cipher.begin(), cipher.end());
            server.OnBinary(ids[conn], frame.data(), frame.size());
        } else {
            server.OnBinary(ids[conn], data + i, n);
        }
        i += n;
        host.RunPosted();
        if (tick) {
            host.Time += 7;
            server.Tick();
            host.RunPosted();
        }
    }
    for (uint64_t id : ids) server.OnClose(id);
    return 0;
}
