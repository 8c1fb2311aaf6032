#pragma once
// The version line: the application's version and the protocol client version of the endpoint.
#include <string>

#include "platform/engine/widgets.h"

class GameVersion : public Node {
public:
    // Set by the composition root before the scene is built.
    static inline std::string AppVersion = "1.0.0";
    static inline int ClientVersion = 1;

    Label* Version = nullptr;

    // The key of the line: the pattern with both versions, translated where a table has it.
    static std::string Key();
    // A version line filling `box` of `parent`.
    static GameVersion* Create(Node* parent, const std::string& name);

protected:
    void OnStart() override;
};
