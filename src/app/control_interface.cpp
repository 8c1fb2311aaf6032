/*
 * Lets another program drive the client with text commands and JSON answers. A reader thread cuts
 * the input into lines and queues them under mMutex; Step takes them off in order and Execute runs
 * each one. Most commands answer straight away, but some record a wait, and no further line runs
 * until WaitOver has answered it, so answers come in the order of the commands. The reader and
 * Step share just the queue and mInputEnded, which need the lock. A failed write to the output
 * ends the session at the next check in Step.
 */
#include "app/control_interface.h"

#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "game/board.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/widgets.h"
#include "platform/services.h"
#include "rules/fen.h"
#include "rules/room_data.h"
#include "ui/scene_probe.h"

namespace {

using Json = nlohmann::ordered_json;

// The fixed step handed to the engine by "frames" and "drag", so 60 frames are one second of
// engine time however long they take to run.
constexpr double kFrameDt = 1.0 / 60;
constexpr double kDefaultUntilSeconds = 10;
constexpr double kMaxSeconds = 3600;
constexpr long kMaxFrames = 1'000'000;

// Indent -1 keeps the JSON on one line, and line breaks inside strings are escaped, so an answer
// is exactly one output line. Bytes that aren't valid UTF-8 are replaced, where the default
// handler would throw.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The words of a command line: separated by spaces; a word that starts with a double quote runs to
// the closing one, with \" and \\ inside.
class Words {
public:
    // Holds a view and not a copy, so the line's text must outlive this object.
    explicit Words(std::string_view line) : mRest(line) {}

    // The next word; false at the end of the line or on an open quote (then `error` says so).
    bool Next(std::string& word) {
        SkipSpaces();
        if (mRest.empty()) return false;
        word.clear();
        if (mRest[0] != '"') {
            // The space after the word stays in mRest, which lets RestAfterSpace remove exactly
            // one and keep the others.
            const size_t end = mRest.find(' ');
            word = std::string(mRest.substr(0, end));
            mRest = end == std::string_view::npos ? std::string_view{} : mRest.substr(end);
            return true;
        }
        for (size_t i = 1; i < mRest.size(); ++i) {
            const char c = mRest[i];
            // Only an escaped quote or backslash is shortened; a backslash before another
            // character stays as it is, so \n in the input gives two characters.
            if (c == '\\' && i + 1 < mRest.size() && (mRest[i + 1] == '"' || mRest[i + 1] == '\\')) {
                word += mRest[++i];
            } else if (c == '"') {
                mRest = mRest.substr(i + 1);
                // A closing quote must be followed by a space or the end of the line. Otherwise,
                // as in "a"b, the loop is left for the error below.
                if (!mRest.empty() && mRest[0] != ' ') break;
                return true;
            } else {
                word += c;
            }
        }
        error = "a quoted word is not closed";
        // Nothing is left to read after an error, so AtEnd would then report true; callers have to
        // look at `error` first.
        mRest = {};
        return false;
    }
    // What is left after one separating space, verbatim.
    std::string_view RestAfterSpace() {
        // For "type P  hi" with two spaces after P this gives " hi": one space separates, the
        // other belongs to the text. Quotes and backslashes get no special treatment here.
        std::string_view r = mRest;
        mRest = {};
        if (!r.empty() && r[0] == ' ') r.remove_prefix(1);
        return r;
    }
    // Skips the leading spaces as a side effect, so a later RestAfterSpace starts at the first
    // character that isn't a space.
    bool NextIsQuoted() {
        SkipSpaces();
        return !mRest.empty() && mRest[0] == '"';
    }
    bool AtEnd() {
        SkipSpaces();
        return mRest.empty();
    }
    // Stays empty when Next merely reaches the end of the line, which is how callers tell that
    // from an open quote.
    std::string error;

private:
    void SkipSpaces() {
        while (!mRest.empty() && mRest[0] == ' ') mRest.remove_prefix(1);
    }
    std::string_view mRest;
};

// The whole string must be a number. from_chars also reads "inf" and "nan", hence the check for a
// finite value, which the range tests and casts of the callers rely on.
std::optional<double> ParseNumber(const std::string& s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> ParseSeconds(const std::string& s) {
    auto v = ParseNumber(s);
    if (!v || *v < 0 || *v > kMaxSeconds) return std::nullopt;
    return v;
}

// Takes the sequence length from the top bits of the lead byte, then requires each following byte
// to have the form 10xxxxxx. For C3 A9, C3 >> 5 is 6, so two bytes are expected, and A9 & C0 is
// 80, so it passes.
bool IsUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // 0 marks a byte that can't start a sequence, such as a stray continuation byte.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

Json RectJson(const Rect& r) {
    return Json::array({std::lround(r.x), std::lround(r.y), std::lround(r.width), std::lround(r.height)});
}

// "#RRGGBBAA".
std::string HexColor(const Color& c) {
    // Ten characters hold the #, eight hex digits and the terminating zero. Clamping keeps each
    // channel at two digits; 0.5 becomes 127.5, rounds to 128 and prints as 80.
    char out[10];
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    std::snprintf(out, sizeof out, "#%02X%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return out;
}

// Shown when a key name is refused. Escape is listed here but absent from the table below, because
// Execute sends it through the engine's back key.
constexpr const char* kKeyNames = "Left Right Up Down Home End Enter Backspace Tab F F11 Escape RightClick";

std::optional<Key> KeyNamed(const std::string& name) {
    static const std::pair<const char*, Key> kKeys[] = {
        {"Left", Key::Left},   {"Right", Key::Right},         {"Up", Key::Up},     {"Down", Key::Down},
        {"Home", Key::Home},   {"End", Key::End},             {"Enter", Key::Enter}, {"Backspace", Key::Backspace},
        {"Tab", Key::Tab},     {"F", Key::F},                 {"F11", Key::F11},   {"RightClick", Key::SecondaryClick}};
    for (const auto& [n, k] : kKeys)
        if (name == n) return k;
    return std::nullopt;
}

// A button or toggle has text only if FindAll yields a label for it. The cast is needed because
// FindAll isn't a const method.
bool HasText(const Node* n) {
    return dynamic_cast<const Label*>(n) || dynamic_cast<const InputField*>(n) ||
           ((dynamic_cast<const Button*>(n) || dynamic_cast<const Toggle*>(n)) &&
            !const_cast<Node*>(n)->FindAll<Label>(false).empty());
}

}  // namespace

ControlInterface::ControlInterface(Engine& engine, Options options)
    : mEngine(engine), mOptions(std::move(options)), mOut(mOptions.out ? mOptions.out : &std::cout) {
    // The pipe must exist before the thread starts, since the reader polls its read end. If it
    // can't be made, no reader runs, and marking the input as ended makes Step return false on the
    // empty queue.
    if (pipe(mWakeFds) != 0) {
        EngineLog::Error("control: no wake-up pipe; input ends at once");
        mInputEnded = true;
        return;
    }
    mReader = std::thread([this] { ReadInput(); });
}

// The reader sleeps in a poll without a time limit, so a byte in the pipe is what wakes it. It is
// joined before the descriptors are closed, so it can't poll one that is already gone.
ControlInterface::~ControlInterface() {
    if (mReader.joinable()) {
        const char stop = 0;
        if (write(mWakeFds[1], &stop, 1) < 0) EngineLog::Error("control: could not stop the input reader");
        mReader.join();
    }
    for (int fd : mWakeFds)
        if (fd >= 0) close(fd);
}

// Runs on the reader thread until the input ends, reading fails or the destructor writes to the
// pipe. A line may span several reads, so `partial` carries the unfinished piece from one to the
// next.
void ControlInterface::ReadInput() {
    std::string partial;
    // True while the rest of an overlong line is being skipped up to its line break.
    bool discarding = false;
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{mOptions.inputFd, POLLIN, 0}, {mWakeFds[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) return;  // the interface is going away
        if (!fds[0].revents) continue;
        const ssize_t n = read(mOptions.inputFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of input and a read error are treated alike: what has been collected is still
        // delivered below.
        if (n <= 0) break;
        // Lines are collected first without the lock, so Step is held up just while they are moved
        // into the queue.
        std::vector<Line> lines;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\n') {
                if (!discarding) partial += buffer[i];
                // Dropping the text bounds the memory a line can take. The line is still queued,
                // flagged as too long, so that it gets its own refusal and answers stay matched to
                // commands.
                if (partial.size() > MaxLineBytes) {
                    discarding = true;
                    partial.clear();
                }
                continue;
            }
            // Accepts input whose lines end in CR LF.
            if (!partial.empty() && partial.back() == '\r') partial.pop_back();
            lines.push_back({std::move(partial), discarding});
            // A moved-from string has an unspecified value, so it is cleared before the next line
            // is built in it.
            partial.clear();
            discarding = false;
        }
        std::lock_guard<std::mutex> lock(mMutex);
        for (Line& l : lines) mLines.push_back(std::move(l));
    }
    // The last line and the end mark are set under one lock, so Step can't see the end without
    // that line.
    std::lock_guard<std::mutex> lock(mMutex);
    // A last line without its line break still counts.
    if (!partial.empty() || discarding) mLines.push_back({std::move(partial), discarding});
    mInputEnded = true;
}

std::optional<ControlInterface::Line> ControlInterface::NextLine() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mLines.empty()) return std::nullopt;
    Line l = std::move(mLines.front());
    mLines.pop_front();
    return l;
}

// Flushes each answer, because the other side may be waiting for it before it sends its next
// command. The first failed write is remembered, and later answers are dropped.
void ControlInterface::Answer(const std::string& json) {
    if (mOutputFailed) return;
    *mOut << json << '\n' << std::flush;
    if (!*mOut) mOutputFailed = true;
}

void ControlInterface::Refuse(const std::string& why) {
    Answer(Dump(Json{{"ok", false}, {"why", why}}));
}

// Returns false when the session is over and true when it should be called again. One call runs
// queued lines until the queue is empty, a command has to wait, or the session ends.
bool ControlInterface::Step() {
    if (mOutputFailed) return false;  // nobody reads the answers any more
    if (mWaiting != Waiting::None && !WaitOver()) return true;
    while (mWaiting == Waiting::None) {
        std::optional<Line> line = NextLine();
        if (!line) {
            std::lock_guard<std::mutex> lock(mMutex);
            // The queue is checked again under the lock: the reader may have added its last line
            // and marked the end after NextLine found nothing, and that line must still run.
            return !(mInputEnded && mLines.empty());
        }
        if (!Execute(*line)) return false;
        if (mOutputFailed) return false;
    }
    return true;
}

// Returns true once the current wait has been answered and cleared, false while it goes on. For a
// node or a text the condition is tested before the deadline, so one that holds at the last moment
// succeeds, and a limit of 0 seconds is a single check.
bool ControlInterface::WaitOver() {
    const bool late = Clock::now() >= mDeadline;
    switch (mWaiting) {
        case Waiting::None: return true;
        case Waiting::Seconds:
            if (!late) return false;
            Answer(R"({"ok":true})");
            break;
        case Waiting::Node: {
            // The path is looked up afresh on each check, so the node may appear, vanish or be
            // rebuilt during the wait.
            Node* n = SceneProbe::Find(mEngine, mWaitArg);
            if (n && n->ActiveInHierarchy()) Answer(R"({"ok":true})");
            else if (late) Refuse("time-out: " + mWaitArg + (n ? " is not active" : " does not exist"));
            else return false;
            break;
        }
        case Waiting::Text:
            if (TextShown(mWaitArg)) Answer(R"({"ok":true})");
            else if (late) Refuse("time-out: no active label shows the text");
            else return false;
            break;
        case Waiting::Frame:
            // mWaitFrame is the count when the wait began: begun at 120, it is answered once the
            // count is 121 or more. The deadline plays no part here or for a shot.
            if (mEngine.FrameCount() <= mWaitFrame) return false;
            Answer(Dump(Json{{"ok", true}, {"frame", mEngine.FrameCount()}}));
            break;
        case Waiting::Shot:
            // Saves only after the frame count has passed that of the command, and then answers
            // with the result of the save.
            if (mEngine.FrameCount() <= mWaitFrame) return false;
            if (mSaveShot(mWaitArg)) Answer(R"({"ok":true})");
            else Refuse("could not write " + mWaitArg);
            break;
    }
    mWaiting = Waiting::None;
    return true;
}

// A case-sensitive search for a part of a label's text, made on the output of PlainText and not on
// the raw markup.
bool ControlInterface::TextShown(const std::string& text) {
    for (Node* root : {mEngine.World(), mEngine.Canvas()})
        for (Label* l : root->FindAll<Label>(false))
            if (PlainText(l->Text()).find(text) != std::string::npos) return true;
    return false;
}

// Lists the nodes under both roots but not the roots themselves. The fields from path to rect are
// present for each node, while color, sprite and sprites are added just where they apply.
std::string ControlInterface::Scene() {
    Json nodes = Json::array();
    for (Node* root : {mEngine.World(), mEngine.Canvas()}) {
        for (Node* n : root->FindAll<Node>(false)) {
            if (n == root) continue;
            Json j;
            j["path"] = SceneProbe::PathOf(n);
            j["kind"] = SceneProbe::Kind(n);
            // Null means the node is of a kind that shows no text, which differs from an empty
            // string.
            j["text"] = HasText(n) ? Json(SceneProbe::DisplayedText(n)) : Json(nullptr);
            j["interactable"] = SceneProbe::Interactable(n);
            auto* toggle = dynamic_cast<Toggle*>(n);
            // Null for a node that isn't a toggle, so false can be read as a toggle that is off.
            j["on"] = toggle ? Json(toggle->IsOn()) : Json(nullptr);
            j["rect"] = RectJson(SceneProbe::WindowRect(mEngine, n));
            // What an image shows: its colour (an online mark, a state) and its sprite's name (an
            // avatar, a piece).
            if (auto* image = dynamic_cast<Image*>(n)) {
                j["color"] = HexColor(image->GetColor());
                j["sprite"] = image->Sprite();
            }
            // Inline pictures draw no text: a label names them as "Sheet/index".
            if (auto* label = dynamic_cast<const Label*>(n)) {
                Json sprites = Json::array();
                for (const TextRun& r : ParseRichText(label->Text()))
                    if (!r.spriteSheet.empty()) sprites.push_back(r.spriteSheet + "/" + std::to_string(r.spriteIndex));
                if (!sprites.empty()) j["sprites"] = std::move(sprites);
            }
            nodes.push_back(std::move(j));
        }
    }
    return Dump(Json{{"ok", true}, {"nodes", std::move(nodes)}});
}

// Reports the position held in RoomData, with the board view asked just for whether a piece is
// moving; without a board that is false.
std::string ControlInterface::BoardReport() {
    const Position& pos = RoomData::BoardData;
    const PieceColor turn = RoomData::UserTurn;
    const PieceColor mine = RoomData::GetMyColor();
    // A colour that is neither red nor blue is reported as null.
    auto colour = [](PieceColor c) {
        return c == PieceColor::Red ? Json("red") : c == PieceColor::Blue ? Json("blue") : Json(nullptr);
    };
    // Which view stands where, by the name the scene gives it: a FEN alone cannot tell two
    // chariots apart.
    Json pieces = Json::object();
    // A square holding 0 is empty and left out. Columns 0 to 8 become the letters a to i and the
    // row stays a digit, so x 4, y 0 is "e0".
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 9; ++x)
            if (const int32_t w = pos.At(x, y))
                pieces[Piece::ViewName(GetPieceColor(w), GetPieceType(w))] =
                    std::string(1, static_cast<char>('a' + x)) + std::to_string(y);
    const Board* board = Board::instance;
    return Dump(Json{{"ok", true},
                     {"fen", ToFen(pos, turn)},
                     {"turn", colour(turn)},
                     {"mine", colour(mine)},
                     {"moves", RoomData::MoveState.size()},
                     {"moving", board && board->IsMoving},
                     {"pieces", std::move(pieces)}});
}

// Returns false for "quit" alone; a refused line returns true so that the session goes on. Each
// path must answer once or start a wait, or the other side loses count of the answers.
bool ControlInterface::Execute(const Line& line) {
    if (line.tooLong) {
        Refuse("line longer than " + std::to_string(MaxLineBytes) + " bytes");
        return true;
    }
    Words words(line.text);
    std::string command;
    if (!words.Next(command)) {
        Refuse(words.error.empty() ? "empty line" : words.error);
        return true;
    }
    // Refuses the line; the interface goes on.
    auto No = [&](const std::string& why) {
        Refuse(why);
        return true;
    };
    // Reads the words a command takes, refusing a line with fewer (below `min`) or more.
    std::vector<std::string> args;
    // Stops reading at `max` words, so a surplus word is still there for AtEnd to find. It has
    // already sent the refusal when it returns false, and the caller just returns.
    auto take = [&](size_t min, size_t max, const char* usage) {
        std::string w;
        while (args.size() < max && words.Next(w)) args.push_back(w);
        // Comes before the count check, because an open quote empties the line and the count alone
        // could look right.
        if (!words.error.empty()) {
            Refuse(words.error);
            return false;
        }
        if (args.size() < min || !words.AtEnd()) {
            Refuse(std::string("usage: ") + usage);
            return false;
        }
        return true;
    };
    // Null means the refusal has already been sent, so callers return without answering again.
    auto field = [&](const std::string& path) -> InputField* {
        Node* n = SceneProbe::Find(mEngine, path);
        auto* f = dynamic_cast<InputField*>(n);
        if (!n) Refuse("no such node: " + path);
        else if (!f) Refuse(path + " is a " + SceneProbe::Kind(n) + ", not an input field");
        else if (!f->ActiveInHierarchy()) Refuse(path + " is not active");
        else if (!f->Interactable()) Refuse(path + " is not interactable");
        else return f;
        return nullptr;
    };
    // Starts a wait in place of an answer. Waits on a frame or a shot can't end in the check made
    // here, since the count was read just before it.
    auto waitFor = [&](Waiting what, std::string arg, double seconds) {
        mWaiting = what;
        mWaitArg = std::move(arg);
        mDeadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        mWaitFrame = mEngine.FrameCount();
        WaitOver();  // a condition that already holds is answered at once
    };

    if (command == "frames") {
        if (!take(1, 1, "frames N")) return true;
        auto n = ParseNumber(args[0]);
        // The comparison with floor refuses fractions such as 2.5.
        if (!n || *n < 1 || *n > kMaxFrames || *n != std::floor(*n)) {
            Refuse("frames needs a whole count from 1 to " + std::to_string(kMaxFrames));
            return true;
        }
        // Runs the frames inside this call, so the answer follows when all of them are done.
        for (long i = 0; i < static_cast<long>(*n); ++i) mEngine.Frame(kFrameDt);
        Answer(Dump(Json{{"ok", true}, {"frame", mEngine.FrameCount()}}));
    } else if (command == "wait") {
        if (!take(1, 1, "wait SECONDS")) return true;
        auto s = ParseSeconds(args[0]);
        if (!s) return No("wait needs seconds from 0 to 3600");
        waitFor(Waiting::Seconds, {}, *s);
    } else if (command == "later") {
        if (!take(1, 1, "later SECONDS")) return true;
        auto s = ParseSeconds(args[0]);
        if (!s) return No("later needs seconds from 0 to 3600");
        // The clock, like the shot and resize callbacks, is optional and has to be tested before
        // it is called.
        if (!mMoveClock) return No("no clock to move");
        mMoveClock(*s);
        Answer(Dump(Json{{"ok", true}}));
    } else if (command == "until") {
        if (!take(1, 2, "until PATH [SECONDS]")) return true;
        auto s = args.size() > 1 ? ParseSeconds(args[1]) : std::optional<double>(kDefaultUntilSeconds);
        if (!s) return No("until needs seconds from 0 to 3600");
        waitFor(Waiting::Node, args[0], *s);
    } else if (command == "untiltext") {
        std::string text;
        std::vector<std::string> rest;
        // Quoted text is read as a word with an optional time after it; unquoted text runs to the
        // end of the line and may contain spaces.
        if (words.NextIsQuoted()) {
            if (!take(1, 2, "untiltext TEXT [SECONDS]")) return true;
            text = args[0];
            if (args.size() > 1) rest.push_back(args[1]);
        } else {
            text = std::string(words.RestAfterSpace());
            while (!text.empty() && text.back() == ' ') text.pop_back();
            const size_t space = text.rfind(' ');
            // A number after the last space is taken as the time: "Your turn 5" waits 5 seconds
            // for "Your turn". Text that itself ends in a number needs quotes. ParseNumber is used
            // here so that an out-of-range time is refused below and not searched for as text.
            if (space != std::string::npos && ParseNumber(text.substr(space + 1))) {
                rest.push_back(text.substr(space + 1));
                text.resize(space);
                while (!text.empty() && text.back() == ' ') text.pop_back();
            }
        }
        if (text.empty()) return No("usage: untiltext TEXT [SECONDS]");
        auto s = rest.empty() ? std::optional<double>(kDefaultUntilSeconds) : ParseSeconds(rest[0]);
        if (!s) return No("untiltext needs seconds from 0 to 3600");
        waitFor(Waiting::Text, text, *s);
    } else if (command == "tap") {
        if (!take(1, 1, "tap PATH")) return true;
        Node* n = SceneProbe::Find(mEngine, args[0]);
        if (!n) return No("no such node: " + args[0]);
        const SceneProbe::TapResult r = SceneProbe::TapCentre(mEngine, n);
        if (!r.ok) return No(r.why);
        Answer(Dump(Json{{"ok", true}, {"path", r.hitPath}}));
    } else if (command == "click") {
        if (!take(2, 2, "click X Y")) return true;
        auto x = ParseNumber(args[0]), y = ParseNumber(args[1]);
        if (!x || !y) return No("click needs two numbers: window pixels from the top-left");
        const SceneProbe::TapResult r =
            SceneProbe::TapAt(mEngine, {static_cast<float>(*x), static_cast<float>(*y)});
        if (!r.ok) return No(r.why);
        // A click that hits nothing is still ok and gives a null path, unlike "tap", which needs
        // an existing node.
        Answer(Dump(Json{{"ok", true}, {"path", r.hit ? Json(r.hitPath) : Json(nullptr)}}));
    } else if (command == "type") {
        std::string path;
        // Only the path follows the quoting rules; the text is taken verbatim, spaces and quotes
        // included, and may be empty.
        if (!words.Next(path)) return No(words.error.empty() ? "usage: type PATH TEXT" : words.error);
        const std::string text(words.RestAfterSpace());
        if (!IsUtf8(text)) return No("the text is not UTF-8");
        InputField* f = field(path);
        if (!f) return true;
        f->Focus();
        // Typing goes to the engine's focused field, so it must be confirmed that this field
        // really got the focus.
        if (mEngine.FocusedField() != f) return No(path + " does not take the focus");
        mEngine.FocusedField()->TypeText(text);
        Answer(Dump(Json{{"ok", true}, {"text", f->Text()}}));
    } else if (command == "submit") {
        if (!take(1, 1, "submit PATH")) return true;
        InputField* f = field(args[0]);
        if (!f) return true;
        f->Submit();
        Answer(R"({"ok":true})");
    } else if (command == "back") {
        if (!take(0, 0, "back")) return true;
        mEngine.PressBackKey();
        mEngine.ReleaseBackKey();
        // The answer waits for a later frame, so the next command runs after the engine has had
        // one since the key press. The time given here has no effect on a frame wait.
        waitFor(Waiting::Frame, {}, kMaxSeconds);
    } else if (command == "key") {
        if (!take(1, 1, "key NAME")) return true;
        if (args[0] == "Escape") {
            mEngine.PressBackKey();
            mEngine.ReleaseBackKey();
        } else if (std::optional<Key> key = KeyNamed(args[0])) {
            mEngine.PressKey(*key);
        } else {
            return No("no key named " + args[0] + ": " + std::string(kKeyNames));
        }
        waitFor(Waiting::Frame, {}, kMaxSeconds);
    } else if (command == "drag") {
        if (!take(4, 4, "drag X1 Y1 X2 Y2")) return true;
        std::optional<double> v[4];
        for (int i = 0; i < 4; ++i)
            if (!(v[i] = ParseNumber(args[static_cast<size_t>(i)]))) return No("drag needs four numbers: window pixels");
        const Vec2 from{static_cast<float>(*v[0]), static_cast<float>(*v[1])};
        const Vec2 to{static_cast<float>(*v[2]), static_cast<float>(*v[3])};
        for (Vec2 p : {from, to})
            if (p.x < 0 || p.y < 0 || p.x > mEngine.ScreenWidth() || p.y > mEngine.ScreenHeight())
                return No("outside the window");
        // Down, a frame, moves in steps with a frame each (what is carried follows), up.
        constexpr int kPointer = 101, kSteps = 6;
        // Looked up before the press, and its path stored at once, so the answer names what lay
        // under the starting point before any of the frames below ran.
        Node* down = mEngine.HitTest(SceneProbe::WindowToScreen(mEngine, from));
        const std::string downPath = down ? SceneProbe::PathOf(down) : "";
        mEngine.TouchDown(kPointer, SceneProbe::WindowToScreen(mEngine, from));
        mEngine.Frame(kFrameDt);
        // Moves in equal parts: a drag from x 0 to x 60 passes 10, 20, 30, 40 and 50, and the
        // sixth step lands exactly on the end point.
        for (int i = 1; i <= kSteps; ++i) {
            mEngine.TouchMove(kPointer, SceneProbe::WindowToScreen(mEngine, from + (to - from) * (i / float(kSteps))));
            mEngine.Frame(kFrameDt);
        }
        // Looked up before the release, whose effects could change what lies at the end point.
        Node* over = mEngine.HitTest(SceneProbe::WindowToScreen(mEngine, to), down);
        const std::string overPath = over ? SceneProbe::PathOf(over) : "";
        mEngine.TouchUp(kPointer);
        Answer(Dump(Json{{"ok", true},
                         {"from", down ? Json(downPath) : Json(nullptr)},
                         {"to", over ? Json(overPath) : Json(nullptr)}}));
    } else if (command == "wheel") {
        if (!take(3, 3, "wheel X Y NOTCHES")) return true;
        auto x = ParseNumber(args[0]), y = ParseNumber(args[1]), n = ParseNumber(args[2]);
        if (!x || !y || !n || std::fabs(*n) > 1000) return No("wheel needs a window pixel and a count of notches");
        const bool scrolled = mEngine.Scroll(
            SceneProbe::WindowToScreen(mEngine, {static_cast<float>(*x), static_cast<float>(*y)}), static_cast<float>(*n));
        Answer(Dump(Json{{"ok", true}, {"scrolled", scrolled}}));
    } else if (command == "scene") {
        if (!take(0, 0, "scene")) return true;
        Answer(Scene());
    } else if (command == "board") {
        if (!take(0, 0, "board")) return true;
        Answer(BoardReport());
    } else if (command == "clipboard") {
        if (!take(0, 0, "clipboard")) return true;
        Answer(Dump(Json{{"ok", true}, {"text", Platform::Clipboard().GetText()}}));
    } else if (command == "shot") {
        // Takes the rest of the line as the name, so spaces need no quotes, and quotes would
        // become part of it.
        const std::string file(words.RestAfterSpace());
        if (file.empty()) return No("usage: shot FILE");
        // Refused here because WaitOver calls mSaveShot without testing it.
        if (!mSaveShot) return No("no renderer: shot needs a window (SDL's offscreen driver will do)");
        waitFor(Waiting::Shot, file, kMaxSeconds);
    } else if (command == "size") {
        if (!take(2, 2, "size W H")) return true;
        auto w = ParseNumber(args[0]), h = ParseNumber(args[1]);
        if (!w || !h || *w < 100 || *h < 100 || *w > 8192 || *h > 8192 || *w != std::floor(*w) || *h != std::floor(*h))
            return No("size needs a width and a height in whole pixels, 100 to 8192");
        // With a resize callback the change is left to it; without one the engine's screen size is
        // set directly. The answer gives the size the engine then reports, which may differ from
        // the one asked for.
        if (mResize) mResize(static_cast<int>(*w), static_cast<int>(*h));
        else mEngine.SetScreenSize(static_cast<int>(*w), static_cast<int>(*h));
        Answer(Dump(Json{{"ok", true}, {"width", mEngine.ScreenWidth()}, {"height", mEngine.ScreenHeight()}}));
    } else if (command == "quit") {
        if (!take(0, 0, "quit")) return true;
        // Answers before ending the session; lines still in the queue are not run.
        Answer(R"({"ok":true})");
        return false;
    } else {
        Refuse("unknown command: " + command);
    }
    return true;
}
