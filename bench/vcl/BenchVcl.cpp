// Building a form from a 40-line description held in a module's resources, single keystrokes
// in a memo of 10,000 lines, and a keystroke with the redraw the terminal does after it, in
// memos of 10,000 and 100,000 lines against one of 100 lines (the yardstick: drawing costs what
// is shown, not what the memo holds), in memory and then through ranvik-ide on a pty; medians
// of rounds, with the spread of their ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "PtyKeystroke.h"
#include "Run.h"

#include "rtl/Resources.h"
#include "vcl/Draw.h"
#include "vcl/Forms.h"

extern const unsigned char vcl_bench_res[];
extern const unsigned long vcl_bench_res_size;

namespace {

using namespace vcl;
namespace fs = std::filesystem;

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
  DrawScreen(grid, Screen->ModalStack());
  form.HandleKey(VK_BACK, {});
  DrawScreen(grid, Screen->ModalStack());
}

void BM_KeystrokeWithRedraw(benchmark::State& state) {
  WithShownMemo(static_cast<int>(state.range(0)), [&](TForm& form, TMemo&) {
    Grid grid(102, 34);
    for (auto _ : state) TypeAndRedraw(form, grid);
  });
  state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(BM_KeystrokeWithRedraw)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Microseconds per keystroke with its redraw, one figure per round of 200 keystrokes.
std::vector<bench::Timed> KeystrokeRounds(int lines, int rounds) {
  std::vector<bench::Timed> figures;
  WithShownMemo(lines, [&](TForm& form, TMemo&) {
    Grid grid(102, 34);
    constexpr int kPerRound = 200;
    for (int round = 0; round < rounds; ++round) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kPerRound; ++i) TypeAndRedraw(form, grid);
      const std::chrono::duration<double, std::micro> took =
          std::chrono::steady_clock::now() - start;
      bench::Timed t;
      t.ms = took.count() / (2 * kPerRound);  // microseconds, kept in the one field there is
      figures.push_back(t);
    }
  });
  return figures;
}

std::vector<bench::Timed> AsTimed(const std::vector<double>& micros) {
  std::vector<bench::Timed> out;
  for (const double us : micros) out.push_back(bench::Timed{us, 0, {}});
  return out;
}

// Rounds interleaved across the three memos, so that no size gets the machine's quieter moments.
void MemoryKeystrokes() {
  constexpr int kRounds = 11;
  const int sizes[] = {100, 10000, 100000};
  std::vector<bench::Timed> rounds[3];
  for (int r = 0; r < kRounds; ++r)
    for (int i = 0; i < 3; ++i) rounds[i].push_back(KeystrokeRounds(sizes[i], 1).front());
  std::printf("\nkeystroke with redraw into memory, %d rounds of 200 (medians)\n", kRounds);
  std::printf("  yardstick a memo of 100 lines: %.1f us\n", bench::Median(rounds[0]).ms);
  for (int i = 1; i < 3; ++i) {
    const double us = bench::Median(rounds[i]).ms;
    std::printf("  %d lines: %.1f us, %s the yardstick\n", sizes[i], us,
                bench::Figure(bench::Ratios(rounds[i], rounds[0])).c_str());
    if (sizes[i] == 100000)
      bench::PrintGoal("keystroke at 100,000 lines", bench::Figure("%.0f us", us), "< 1000 us",
                       us < 1000);
  }
}

// The same through the real program on a pty: a key written to the terminal until the screen
// answers, in the manifest dialog as it opens (the yardstick), then with 10,000 and 100,000
// lines pasted into its memo (the paste itself takes seconds through a terminal).
void TerminalKeystrokes() {
  bench::Scratch scratch("ranvik-bench-pty");
  const fs::path demo = scratch.path() / "Work" / "Demo";
  fs::create_directories(demo.parent_path());
  fs::copy(fs::path(RANVIK_SOURCE_DIR) / "examples" / "Demo", demo, fs::copy_options::recursive);
  const std::string program = (fs::path(RANVIK_BINARY_DIR) / "bin" / "ranvik-ide").string();
  constexpr int kKeys = 101;
  const std::vector<int> sizes{0, 10000, 100000};
  const std::vector<bench_vcl::PtyFigures> figures =
      bench_vcl::PtyKeystrokes(program, scratch.path().string(), sizes, kKeys);
  const std::vector<bench::Timed> yardstick = AsTimed(figures[0].micros);
  std::printf("\nkeystroke through a pty, ranvik-ide's manifest dialog, %d keys each (medians)\n",
              kKeys);
  std::printf("  yardstick the dialog as it opens (its memo of the default manifest): %.1f us\n",
              bench::Median(yardstick).ms);
  for (std::size_t i = 1; i < sizes.size(); ++i) {
    const std::vector<bench::Timed> keys = AsTimed(figures[i].micros);
    const double us = bench::Median(keys).ms;
    std::printf("  %d lines pasted: %.1f us, %s the yardstick\n", sizes[i], us,
                bench::Figure(bench::Ratios(keys, yardstick)).c_str());
    if (sizes[i] == 100000)
      bench::PrintGoal("pty keystroke at 100,000 lines", bench::Figure("%.0f us", us), "< 1000 us",
                       us < 1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  try {
    MemoryKeystrokes();
    TerminalKeystrokes();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
