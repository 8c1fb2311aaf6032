#pragma once
// `pavoro --control`: the client driven by another program. One command a line comes in on a file
// descriptor (standard input), one JSON line answers each on a stream (standard output):
//
//   frames N            N frames at once, 1/60 s each             {"ok":true,"frame":F}
//   wait S              real-time frames for S seconds            {"ok":true}
//   later S             the wall clock moved S seconds on: caches and dates age, timers do not
//   until PATH [S]      until PATH is active (at most S, 10)      ok false on time-out
//   untiltext TEXT [S]  until an active label shows TEXT
//   tap PATH            a touch at the node's centre              ok false with a "why" when refused
//   click X Y           a touch at a window pixel                 {"ok":true,"path":...}
//   type PATH TEXT      focuses the field, types the rest of the line
//   submit PATH         the field's Enter
//   back                the back key, answered after the frame that sees it
//   key NAME            a key (Left Right Up Down Home End Enter Backspace Tab F F11 Escape) or
//                       RightClick, answered after the frame that sees it
//   drag X1 Y1 X2 Y2    a touch down at one window pixel, moved to the other over 6 frames, up
//                       {"ok":true,"from":PATH,"to":PATH}
//   wheel X Y N         N notches of the mouse wheel at a window pixel (+ towards the top)
//                       {"ok":true,"scrolled":BOOL}
//   scene               every active node                         {"ok":true,"nodes":[...]}
//   board               the table the client holds                {"ok":true,"fen":...,"turn":"red",...}
//   clipboard           the clipboard's text                      {"ok":true,"text":...}
//   shot FILE           a PNG of the next frame drawn (needs a window)
//   size W H            the window resized to W x H pixels     {"ok":true,"width":W,"height":H}
//   quit                answers, then the program exits 0
//
// A PATH is one word (in double quotes when it holds a space); untiltext takes the rest of the
// line, a last word that is a number being the time-out (quote TEXT to search for such a word).
// Window points and rectangles are pixels from the top-left corner. A line that is not a command
// gets {"ok":false,"why":...}; the end of the input quits like `quit`.
//
// The input is read on a thread of its own, so the frame loop never waits for it; every command
// runs on the main thread in Step.
#include <chrono>
#include <deque>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class Engine;
class Node;

class ControlInterface {
public:
    struct Options {
        int inputFd = 0;
        std::ostream* out = nullptr;  // standard output when null
    };

    ControlInterface(Engine& engine, Options options);
    ~ControlInterface();
    ControlInterface(const ControlInterface&) = delete;
    ControlInterface& operator=(const ControlInterface&) = delete;

    // Once per frame of the loop, after the frame: answers a waiting command whose condition holds
    // or whose time ran out, then carries out the lines that have arrived. False once `quit` was
    // answered or the input has ended.
    bool Step();
    // Writes the last frame drawn as a PNG (set by a loop with a renderer; `shot` is refused
    // without one).
    void SetShotWriter(std::function<bool(const std::string&)> write) { mSaveShot = std::move(write); }
    // Resizes the window (`size`); without one the engine's screen takes the size.
    void SetResizer(std::function<void(int, int)> resize) { mResize = std::move(resize); }
    // Moves the wall clock on (`later`); refused without one.
    void SetClockMover(std::function<void(double)> move) { mMoveClock = std::move(move); }

    // The longest line taken; a longer one is answered as malformed.
    static constexpr size_t MaxLineBytes = 64 * 1024;

private:
    using Clock = std::chrono::steady_clock;
    struct Line {
        std::string text;
        bool tooLong = false;
    };
    enum class Waiting { None, Seconds, Node, Text, Frame, Shot };

    void ReadInput();
    std::optional<Line> NextLine();
    // Carries out one line; false for `quit`.
    bool Execute(const Line& line);
    // The waiting command's condition holds (or its time ran out): answer it.
    bool WaitOver();
    void Answer(const std::string& json);
    void Refuse(const std::string& why);
    std::string Scene();
    std::string BoardReport();
    bool TextShown(const std::string& text);

    Engine& mEngine;
    Options mOptions;
    std::function<bool(const std::string&)> mSaveShot;
    std::function<void(int, int)> mResize;
    std::function<void(double)> mMoveClock;
    std::ostream* mOut;
    bool mOutputFailed = false;

    std::thread mReader;
    int mWakeFds[2] = {-1, -1};
    std::mutex mMutex;
    std::deque<Line> mLines;
    bool mInputEnded = false;

    Waiting mWaiting = Waiting::None;
    Clock::time_point mDeadline{};
    std::string mWaitArg;
    unsigned long long mWaitFrame = 0;
};
