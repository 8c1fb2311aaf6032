// Arbitrary frames through the endpoint's dispatch with every registered handler, the bytes after
// the first as the payload of the handler that the first byte picks (so every decoder is reached
// without guessing its header), then through every read of the codec: nothing may crash, read
// outside the frame or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/end_point.h"
#include "net/raw_bytes.h"
#include "protocol/handlers/handler_table.h"
#include "protocol/handlers/listeners.h"

namespace {

// Walks what it receives, so that every decoded field is read at least once.
class Toucher : public IAuthListener, public ILobbyListener, public IGameListener {
public:
    size_t Sum = 0;
    void OnSignIn(const SignInMessage& m) override { Sum += m.Player.UserName.size() + static_cast<size_t>(m.Avatar); }
    void OnCreateAccount(const CreateAccountMessage& m) override { Sum += m.Player.UserName.size(); }
    void OnInviteJoinRoom(const InviteJoinRoomMessage& m) override { Sum += m.UserName.size(); }
    void OnCheckOnline(const CheckOnlineMessage& m) override {
        for (const auto& e : m.Entries) Sum += static_cast<size_t>(e.UserId);
    }
    void OnMatch(const MatchMessage& m) override {
        for (const auto* u : {&m.User1, &m.User2})
            if (*u) Sum += (*u)->Name.size() + (*u)->Locale.size();
        for (int32_t w : m.StartPos) Sum += static_cast<size_t>(w);
        for (int32_t w : m.Moves) Sum += static_cast<size_t>(w);
    }
    void OnChat(const ChatMessage& m) override { Sum += m.Text.size(); }
};

Kesto::EndPoint& Endpoint() {
    static Kesto::EndPoint* e = [] {
        auto* endpoint = new Kesto::EndPoint();
        endpoint->IsDebug = false;
        for (auto& h : CreateAllHandlers()) endpoint->RegisterHandler(std::move(h));
        static Toucher toucher;
        Listeners::Install(&toucher, &toucher, &toucher);
        return endpoint;
    }();
    return *e;
}

const std::vector<Kesto::HeaderAttr>& Headers() {
    static const std::vector<Kesto::HeaderAttr> all = [] {
        std::vector<Kesto::HeaderAttr> headers;
        for (const auto& h : CreateAllHandlers()) headers.push_back(h->Header());
        return headers;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> frame(data, data + size);
    Endpoint().Dispatch(frame);
    if (size > 0) {
        const Kesto::HeaderAttr& h = Headers()[data[0] % Headers().size()];
        std::vector<uint8_t> own = {h.Category, h.Flag, 0, 0};
        own.insert(own.end(), data + 1, data + size);
        Endpoint().Dispatch(own);
    }

    // The same bytes read as a handler would, driven by the frame itself.
    Kesto::RawBytes r;
    r.SetData(frame);
    for (int steps = 0; steps < 64 && r.GetSize() < r.Length(); ++steps) {
        uint8_t op = r.GetByte();
        try {
            switch (op % 8) {
                case 0: r.GetShort(); break;
                case 1: r.GetInt(); break;
                case 2: r.GetLong(); break;
                case 3: r.GetFloat(); break;
                case 4: r.getDouble(); break;
                case 5: r.GetString(); break;
                case 6: r.Skip(op >> 3); break;
                default: r.GetByte(); break;
            }
        } catch (const Kesto::DecodeError&) {
        }
    }
    return 0;
}
