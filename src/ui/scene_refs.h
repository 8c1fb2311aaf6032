#pragma once
// A screen's references to its own nodes, declared once as a list of (path under the screen,
// member). The builder binds them after the layout is built, a copy made by Instantiate remaps
// them to its own nodes, and one test per screen checks that none is missing:
//
//   class MsgDialog : public Node {
//   public:
//       static const SceneRefs<MsgDialog>& Refs() {
//           static const SceneRefs<MsgDialog> refs{{"Panel/Title", &MsgDialog::title},
//                                                  {"Panel/Yes", &MsgDialog::yes}};
//           return refs;
//       }
//   protected:
//       void OnInstantiated(const NodeMap& map) override { Refs().Remap(*this, map); }
//   };
//   // msg_dialog_layout.cpp, after building:   Refs().Bind(*dialog, dialog);
//   // msg_dialog_test.cpp:  EXPECT_EQ(MsgDialog::Refs().Bind(*d, d), std::vector<std::string>{});
//
// The list belongs to the class, not to an object, so a copy never points at the original's
// members.
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/node.h"

template <class Screen>
class SceneRefs {
public:
    struct Entry {
        // A member of the screen's class or of one of its bases.
        template <class T, class Owner>
            requires std::is_base_of_v<Owner, Screen>
        Entry(std::string p, T* Owner::*member)
            : path(std::move(p)),
              bind([member](Screen& s, Node* n) { return (s.*member = dynamic_cast<T*>(n)) != nullptr; }),
              remap([member](Screen& s, const NodeMap& map) { s.*member = map.Remap(s.*member); }),
              bound([member](const Screen& s) { return s.*member != nullptr; }) {}
        std::string path;
        std::function<bool(Screen&, Node*)> bind;
        std::function<void(Screen&, const NodeMap&)> remap;
        std::function<bool(const Screen&)> bound;
    };

    SceneRefs(std::initializer_list<Entry> entries) : mEntries(entries) {}

    // Sets every member to the node at its path under `root` ("" is the root itself); returns the
    // paths found missing or holding another type of node (that member is then null).
    std::vector<std::string> Bind(Screen& screen, Node* root) const {
        std::vector<std::string> missing;
        for (const Entry& e : mEntries) {
            Node* n = !root ? nullptr : e.path.empty() ? root : root->Find(e.path);
            if (!e.bind(screen, n)) missing.push_back(n ? e.path + " (another kind of node)" : e.path);
        }
        return missing;
    }
    // After a copy: every member points at the copy's own node.
    void Remap(Screen& screen, const NodeMap& map) const {
        for (const Entry& e : mEntries) e.remap(screen, map);
    }
    // The paths whose member is null.
    std::vector<std::string> Unbound(const Screen& screen) const {
        std::vector<std::string> out;
        for (const Entry& e : mEntries)
            if (!e.bound(screen)) out.push_back(e.path);
        return out;
    }
    const std::vector<Entry>& Entries() const { return mEntries; }

private:
    std::vector<Entry> mEntries;
};
