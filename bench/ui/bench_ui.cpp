// Per-frame costs of the presentation kit: a list fading in re-applies its group opacity to
// every row widget each frame; profile forms check e-mail addresses as the player types.
#include <benchmark/benchmark.h>

#include "platform/engine/engine.h"
#include "platform/engine/widgets.h"
#include "ui/canvas_group.h"
#include "tests/ui/backtracking_email.h"
#include "ui/common_utils.h"

namespace {

// A list of `rows` rows of one background, two pictures and three labels each.
void BM_CanvasGroupApply(benchmark::State& state) {
    Engine engine;
    Node* content = engine.Canvas()->AddChild<Node>("Content");
    for (int i = 0; i < state.range(0); ++i) {
        auto* row = content->AddChild<Image>("Row");
        row->AddChild<RawImage>("Flag");
        row->AddChild<RawImage>("Avatar");
        row->AddChild<Label>("Name");
        row->AddChild<Label>("Result");
        row->AddChild<Label>("Date");
    }
    auto* group = content->AddComponent<CanvasGroup>();
    float a = 0;
    for (auto _ : state) {
        a = a >= 1 ? 0 : a + 0.1f;
        group->SetAlpha(a);
    }
    state.counters["widgets"] = static_cast<double>(state.range(0) * 6);
}
BENCHMARK(BM_CanvasGroupApply)->Arg(30)->Arg(100);

// 0: a long local part that fails late; 1: a plain address; 2: nested repetitions that a
// backtracking matcher takes minutes on.
void BM_IsEmail(benchmark::State& state) {
    const std::string inputs[] = {std::string(240, 'a') + "@example", "first.last@mail.example.org",
                                  kBacktrackingEmailInput};
    const std::string& address = inputs[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(CommonUtils::IsEmail(address));
}
BENCHMARK(BM_IsEmail)->Arg(1)->Arg(0)->Arg(2);

void BM_FriendlyShortDatetime(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CommonUtils::GetFriendlyShortDatetime("2021-03-04T09:05:30+07:00"));
}
BENCHMARK(BM_FriendlyShortDatetime);

}  // namespace
