#pragma once
#include <cstdint>

#include "net/frame_writer.h"
#include "net/raw_bytes.h"
#include "net/websocket.h"
#include "rules/user_data.h"

// What the three senders share: one reused buffer each, rewound and given its header per message.
namespace SenderDetail {

constexpr int SenderCapacity = 1024;

inline void Send(Kesto::RawBytes& b) { Kesto::Server::Send(b); }

inline int32_t ClientVersion() { return Kesto::Websocket::instance ? Kesto::Websocket::instance->ClientVersion : 1; }

// The code of the last sign-in, or 0 before there was one.
inline int32_t ResumeCode() { return UserData::Me ? UserData::Me->ResumeCode : 0; }

}  // namespace SenderDetail
