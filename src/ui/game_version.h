#pragma once
// The version line: the application's version and the protocol client version of the endpoint.
#include <string>

#include "platform/engine/widgets.h"

class GameVersion : public Node {
public:
    // The application's version as the build names it (the project's version): the one version
    // that the version line, the about screen and `pavoro --version` show.
    static const char* BuildVersion();
    // What the line shows: the build's version, and the endpoint's protocol client version, which
    // the composition root sets from the client settings before the scene is built.
    static std::string AppVersion;
    static inline int ClientVersion = 1;

    Label* Version = nullptr;

    // The key of the line: the pattern with both versions, translated where a table has it.
    static std::string Key();
    // A version line filling `box` of `parent`.
    static GameVersion* Create(Node* parent, const std::string& name);

protected:
    void OnStart() override;
};
