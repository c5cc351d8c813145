// Building a form from a 40-line description held in a module's resources, and single
// keystrokes in a memo of 10,000 lines.
#include <benchmark/benchmark.h>

#include <span>

#include "rtl/Resources.h"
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

}  // namespace

BENCHMARK_MAIN();
