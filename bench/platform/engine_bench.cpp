// One headless frame of a screen-sized scene: 500 nodes, 50 of them running a routine.
// Figure kept (Release, g++, a shared AMD EPYC machine): about 8 us a frame for 500 nodes with
// 50 routines, 38 us for 2000 with 200; the draw orders and one hit test about 7 us. A frame at
// 60 Hz has 16.7 ms.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"

namespace {

// A node that does a little work every frame and fixed step, as a clock or a glide would.
class Mover : public Node {
protected:
    void OnFrame(float dt) override { SetLocalPosition(LocalPosition() + Vec2{dt, 0}); }
    void OnFixedStep(float dt) override { SetLocalRotation(LocalRotation() + dt); }
};

Routine Blink(Image* image) {
    for (int i = 0;; ++i) {
        image->SetColor(Color::White().WithAlpha(i % 2 ? 1.0f : 0.5f));
        if (i % 3 == 0) co_await WaitSeconds(0.05);
        else co_await NextFrame();
    }
}

void BuildScene(Engine& engine, int nodes, int routines) {
    int made = 0;
    // Interface: panels of rows (image + label), the shape of a list screen.
    while (made < nodes / 2) {
        auto* panel = engine.Canvas()->AddChild<Image>("Panel");
        ++made;
        for (int r = 0; r < 9 && made < nodes / 2; ++r) {
            auto* row = panel->AddChild<Button>("Row");
            row->AddChild<Label>("Text")->SetText("<b>象棋</b> row");
            made += 2;
        }
    }
    // World: a board of pieces, some moving.
    auto* board = engine.World()->AddChild<Image>("Board");
    ++made;
    for (int i = 0; made < nodes; ++i, ++made) {
        if (i % 5 == 0) board->AddChild<Mover>("Mover");
        else board->AddChild<Image>("Piece")->SetSortingOrder(i % 3);
    }
    auto images = board->FindAll<Image>();
    for (int i = 0; i < routines && i < static_cast<int>(images.size()); ++i) images[i]->StartRoutine(Blink(images[i]));
}

void BM_HeadlessFrame(benchmark::State& state) {
    Engine engine;
    BuildScene(engine, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60);
    for (auto _ : state) {
        engine.Frame(1.0 / 60);
        benchmark::ClobberMemory();
    }
    state.counters["nodes"] = static_cast<double>(state.range(0));
    state.counters["routines"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_HeadlessFrame)->Args({500, 50})->Args({2000, 200});

// The renderer's view of the same scene: both drawing orders and a hit test, every frame.
void BM_DrawOrderAndHitTest(benchmark::State& state) {
    Engine engine;
    BuildScene(engine, 500, 50);
    engine.Frame(1.0 / 60);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.WorldDrawOrder());
        benchmark::DoNotOptimize(engine.InterfaceDrawOrder());
        benchmark::DoNotOptimize(engine.HitTest({375, 667}));
    }
}
BENCHMARK(BM_DrawOrderAndHitTest);

}  // namespace
