// Building a form from a 40-line description held in a module's resources, single keystrokes
// in a memo of 10,000 lines, and a keystroke with the redraw the terminal does after it, in
// memos of 10,000 and 100,000 lines against one of 100 lines (the yardstick: drawing costs what
// is shown, not what the memo holds).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <span>

#include "rtl/Resources.h"
#include "vcl/Draw.h"
#include "vcl/Forms.h"

extern const unsigned char vcl_bench_res[];
extern const unsigned long vcl_bench_res_size;

namespace {

using namespace vcl;

rtl::HMODULE BenchModule() {
  static const rtl::HMODULE module = rtl::RegisterModule(
      "vcl-bench", std::span<const std::uint8_t>(vcl_bench_res, vcl_bench_res_size));
  return module;
}

class TBenchForm : public TForm {
 public:
  TMemo* txtText = nullptr;
  TButton* btnCancel = nullptr;
  explicit TBenchForm() : TForm(nullptr) {
    InitFromResource(BenchModule(), "TfrmBench",
                     {{FieldOf("txtText", txtText), FieldOf("btnCancel", btnCancel)},
                      {{"btnCancelClick", TNotifyEvent([this](TObject*) { Close(); })},
                       {"FormClose", TCloseEvent([](TObject*, TCloseAction& a) { a = caFree; })}}});
  }
};

void BM_BuildFormFromDescription(benchmark::State& state) {
  Screen->PixelsPerInch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    TBenchForm form;
    benchmark::DoNotOptimize(form.txtText);
  }
  Screen->PixelsPerInch = 96;
}
BENCHMARK(BM_BuildFormFromDescription)->Arg(96)->Arg(144)->Unit(benchmark::kMicrosecond);

struct BigMemo {
  TForm form{nullptr};
  TMemo* memo = new TMemo(&form);
  BigMemo() {
    memo->SetParent(&form);
    std::string text;
    for (int i = 0; i < 10000; ++i)
      text += "\t\t<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/> " +
              std::to_string(i) + "\r\n";
    memo->SetText(text);
    form.SetActiveControl(memo);
    memo->MoveCaretTo(5000, 20, false);
  }
};

// One iteration is two keystrokes (a character typed and Backspace), so the text keeps its size.
void BM_KeystrokeTypeAndErase(benchmark::State& state) {
  BigMemo big;
  for (auto _ : state) {
    big.form.HandleChar("x");
    big.form.HandleKey(VK_BACK, {});
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_KeystrokeTypeAndErase)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeEnter(benchmark::State& state) {
  BigMemo big;
  for (auto _ : state) {
    big.form.HandleKey(VK_RETURN, {});
    big.form.HandleKey(VK_BACK, {});
  }
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_KeystrokeEnter)->Unit(benchmark::kMicrosecond);

void BM_KeystrokeDown(benchmark::State& state) {
  BigMemo big;
  for (auto _ : state) {
    big.form.HandleKey(VK_DOWN, {});
    if (big.memo->CaretLine() >= 9999) big.memo->MoveCaretTo(0, 20, false);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeystrokeDown)->Unit(benchmark::kMicrosecond);

// A memo filling a dialog, shown modally so the screen draws it; `body` runs while it waits.
void WithShownMemo(int lines, const std::function<void(TForm&, TMemo&)>& body) {
  TForm form(nullptr);
  form.SetClientWidth(600);
  form.SetClientHeight(330);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(0, 0, 600, 330);
  memo->ScrollBars = ssBoth;
  memo->WordWrap = false;
  std::string text;
  for (int i = 0; i < lines; ++i)
    text += "\t\t<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/> " +
            std::to_string(i) + "\r\n";
  memo->SetText(text);
  form.SetActiveControl(memo);
  memo->MoveCaretTo(lines / 2, 20, false);
  struct Once : FrontEnd {
    std::function<void()> run;
    std::optional<InputEvent> NextEvent(TCustomForm&) override {
      run();
      return CloseBoxInput{};
    }
  } frontEnd;
  frontEnd.run = [&] { body(form, *memo); };
  FrontEnd* previous = Application->GetFrontEnd();
  Application->SetFrontEnd(&frontEnd);
  form.ShowModal();
  Application->SetFrontEnd(previous);
}

// A character typed and erased, each followed by the redraw of a 102x34 screen.
void TypeAndRedraw(TForm& form, Grid& grid) {
  form.HandleChar("x");
  DrawScreen(grid);
  form.HandleKey(VK_BACK, {});
  DrawScreen(grid);
}

void BM_KeystrokeWithRedraw(benchmark::State& state) {
  WithShownMemo(static_cast<int>(state.range(0)), [&](TForm& form, TMemo&) {
    Grid grid(102, 34);
    for (auto _ : state) TypeAndRedraw(form, grid);
  });
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_KeystrokeWithRedraw)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Microseconds per keystroke with its redraw, the best of a few rounds.
double KeystrokeMicros(int lines) {
  double best = 1e30;
  WithShownMemo(lines, [&](TForm& form, TMemo&) {
    Grid grid(102, 34);
    constexpr int kRounds = 5, kPerRound = 200;
    for (int round = 0; round < kRounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kPerRound; ++i) TypeAndRedraw(form, grid);
      const std::chrono::duration<double, std::micro> took =
          std::chrono::steady_clock::now() - start;
      best = std::min(best, took.count() / (2 * kPerRound));
    }
  });
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The goal against its yardstick: a keystroke with its redraw at 100,000 lines under 1 ms,
  // and flat in the memo's size.
  const double yardstick = KeystrokeMicros(100);
  std::printf("\nkeystroke with redraw, yardstick (100 lines): %.1f us\n", yardstick);
  for (const int lines : {10000, 100000}) {
    const double us = KeystrokeMicros(lines);
    std::printf("keystroke with redraw at %d lines: %.1f us, %.2fx the yardstick\n", lines, us,
                us / yardstick);
    if (lines == 100000)
      std::printf("goal: under 1000 us at 100000 lines: %s\n", us < 1000 ? "met" : "NOT met");
  }
  return 0;
}
