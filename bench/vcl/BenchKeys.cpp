// Key scripts against a memo holding one line of 1 MB, as a downloaded project's file might:
// typing at the end of that line, moving in it and deleting in it, each against the same in a
// short line (the yardstick). The goal is a key costing about the same in both, so a script's
// time follows its steps and not the length of the line they edit. Also reading a script of
// the most steps allowed, on one line, against one of a tenth of that: linear in its length.
// Lines with tabs are measured too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "Run.h"
#include "vcl/Forms.h"
#include "vcl/KeyScript.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace vcl;

// The script's steps, then the close box: a script that ends leaves no window waiting.
class ScriptThenClose : public FrontEnd {
 public:
  explicit ScriptThenClose(KeyScript script) : script_(std::move(script), sink_) {}
  std::optional<InputEvent> NextEvent(TCustomForm& front) override {
    if (auto event = script_.NextEvent(front)) return event;
    return CloseBoxInput{};
  }

 private:
  std::ostringstream sink_;
  ScriptFrontEnd script_;
};

// Microseconds a key of `keys` (repeated `count` times, after Ctrl+End) takes in a memo whose
// one line is `lineLength` bytes long; the best of a few runs.
double MicrosPerKey(std::size_t lineLength, const std::string& keys, int count, bool tabs = false) {
  std::string script = "^{END}";
  for (int i = 0; i < count; ++i) script += keys;
  const KeyScript parsed = ParseKeyScript(script);
  std::string line(lineLength, 'a');
  if (tabs)
    for (std::size_t i = 7; i < line.size(); i += 64) line[i] = '\t';
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    TForm form(nullptr);
    form.SetClientWidth(600);
    form.SetClientHeight(330);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(0, 0, 600, 330);
    memo->SetText(line);
    form.SetActiveControl(memo);
    ScriptThenClose frontEnd(parsed);
    FrontEnd* previous = Application->GetFrontEnd();
    Application->SetFrontEnd(&frontEnd);
    const auto start = std::chrono::steady_clock::now();
    form.ShowModal();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    Application->SetFrontEnd(previous);
    best = std::min(best, took.count() / static_cast<double>(parsed.steps.size()));
  }
  return best;
}

// Microseconds per step to read a one-line script of `steps` keys, the best of a few runs.
double MicrosPerParsedStep(int steps) {
  std::string script;
  for (int i = 0; i < steps / 2; ++i) script += "x{LEFT}";
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const KeyScript parsed = ParseKeyScript(script);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / static_cast<double>(parsed.steps.size()));
  }
  return best;
}

}  // namespace

int main() {
  constexpr std::size_t kLong = 1u << 20, kShort = 40;
  constexpr int kCount = 20000;
  constexpr double kGoal = 1.5;
  struct Road {
    const char* what;
    const char* keys;  // one repetition
  };
  const Road roads[] = {
      {"typing at the end of the line", "x"},
      {"moving left and right at its end", "{LEFT}{RIGHT}"},
      {"typing and deleting at its end", "x{BS}"},
      {"moving to the line's start and end", "{HOME}{END}"},
  };
  std::printf(
      "key scripts in a memo of one line: %zu bytes against %zu bytes (the yardstick), "
      "%d repetitions\n",
      kLong, kShort, kCount);
  for (const Road& road : roads) {
    const double yardstick = MicrosPerKey(kShort, road.keys, kCount);
    const double us = MicrosPerKey(kLong, road.keys, kCount);
    const double ratio = us / yardstick;
    bench::PrintGoal(road.what, bench::Figure("%.2f us a key: %.2fx", us, ratio),
                     bench::Figure("at most %.1fx", kGoal), ratio <= kGoal);
  }
  // A line of tabs (one every 64 bytes) is measured from its last tab.
  const double tabbed = MicrosPerKey(kLong, "x", kCount, true);
  const double tabbedShort = MicrosPerKey(kShort, "x", kCount, true);
  bench::PrintGoal("typing at the end of a line with tabs",
                   bench::Figure("%.2f us a key: %.2fx", tabbed, tabbed / tabbedShort),
                   bench::Figure("at most %.1fx", kGoal), tabbed / tabbedShort <= kGoal);
  // Away from the end an edit moves the rest of the text along (the text is one block, which
  // the views of its lines rely on): a copy at memory speed, no scan, bounded in time.
  const double start = MicrosPerKey(kLong, "{HOME}x", kCount);
  bench::PrintGoal(
      "typing at the line's start (copies the line)",
      bench::Figure("%.2f us a key: %.0fx", start, start / MicrosPerKey(kShort, "{HOME}x", kCount)),
      "under 50 us a key", start < 50);
  const int most = static_cast<int>(kMaxKeyScriptSteps);
  const double tenth = MicrosPerParsedStep(most / 10), whole = MicrosPerParsedStep(most);
  bench::PrintGoal("reading 500000 steps on one line, per step",
                   bench::Figure("%.3f us: %.2fx 50000", whole, whole / tenth),
                   bench::Figure("at most %.1fx", kGoal), whole / tenth <= kGoal);
  return 0;
}
