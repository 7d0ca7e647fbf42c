// The controls' performance: painting the wizard's field (< 300 us), painting a step label
// (< 500 us), and a typed character from key event to the presented repaint (< 2 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "controls/FlatEdit.h"
#include "controls/HTMLLabel.h"
#include "controls/Register.h"
#include "framework/controls/Forms.h"
#include "framework/controls/Register.h"
#include "framework/core/Streaming.h"
#include "platform/display/Headless.h"
#include "platform/user/User.h"

namespace {

// Layout text read by ReadComponentText in Wizard: a dialog form holding the step-2 HTML label and
// the customer-number flat field, with the sizes and colours the benchmarks run against.
constexpr char kLayout[] =
    "object Form1: TForm\n"
    "  BorderStyle = bsDialog\n  ClientHeight = 592\n  ClientWidth = 445\n"
    "  Color = clWhite\n  Font.Height = -13\n  Font.Name = 'Verdana'\n"
    "  object HTMLLabel4: THTMLLabel\n"
    "    Left = 16\n    Top = 212\n    Width = 411\n    Height = 92\n    AutoSize = False\n"
    "    Caption = '<B><U>Schritt 2:</U></B><br><br>Geben Sie die Kundennummer ein, die Sie "
    "nach der Registrierung per E-Mail erhalten haben:'\n"
    "    ThemeMode = ttmNone\n    WordWrap = True\n"
    "  end\n"
    "  object FlatEdit1: TFlatEdit\n"
    "    Left = 126\n    Top = 314\n    Width = 193\n    Height = 24\n"
    "    BorderColorDkShadow = clWhite\n    BorderColorFace = clWhite\n"
    "    BorderColorHighlight = 12283648\n    BorderColorShadow = 12283648\n"
    "    BorderColorWindow = 12283648\n    Flat = True\n    ThemeMode = ttmNone\n"
    "  end\n"
    "end\n";

// The wizard's field, counting its paints so the figures prove that a paint ran.
class TCountedEdit : public TFlatEdit {
 public:
  using TFlatEdit::TFlatEdit;
  // Counts every call of Paint. Each benchmark reads it before its loop and subtracts, so the
  // counter shows only the paints its own iterations caused.
  int paints = 0;

 protected:
  // Counts the paint, then hands it to TFlatEdit so the field draws exactly as the uncounted one
  // would.
  void Paint() override {
    ++paints;
    TFlatEdit::Paint();
  }
};

// Built once and shared by all three benchmarks. The reader creates a plain TFlatEdit for
// FlatEdit1, whose paints cannot be counted, so it is swapped for a TCountedEdit with the same
// bounds and the same flat, border and theme settings as the layout text.
struct Wizard {
  Wizard() {
    kx::headless::Start();
    RegisterFrameworkClasses();
    RegisterControlsClasses();
    form = new TForm(nullptr);
    TLayoutError err;
    // Aborts when the layout does not read, because every step below dereferences the components
    // it should have made.
    if (!ReadComponentText(kLayout, form, &err)) std::abort();
    form->Show();
    kx::headless::Tick(0);
    auto* loaded = dynamic_cast<TFlatEdit*>(form->FindComponent("FlatEdit1"));
    edit = new TCountedEdit(form);
    edit->SetParent(form);
    // The bounds must be copied before the streamed field is deleted further down.
    edit->SetBoundsRect(loaded->BoundsRect());
    edit->SetFlat(true);
    edit->SetBorderColorDkShadow(clWhite);
    edit->SetBorderColorFace(clWhite);
    edit->SetBorderColorHighlight(12283648);
    edit->SetBorderColorShadow(12283648);
    edit->SetBorderColorWindow(12283648);
    edit->SetThemeMode(ttmNone);
    delete loaded;
    // Focus goes to the counted field so that the keys typed in
    // BM_TypedCharacterToPresentedRepaint reach it.
    form->FocusControl(edit);
    kx::headless::Tick(0);
    label = dynamic_cast<THTMLLabel*>(form->FindComponent("HTMLLabel4"));
  }
  TForm* form = nullptr;
  TCountedEdit* edit = nullptr;
  THTMLLabel* label = nullptr;
};

// Function-local static, constructed on the first call. Whatever one benchmark leaves behind
// (text, focus) is still there for the next.
Wizard& W() {
  static Wizard w;
  return w;
}

void BM_PaintWizardField(benchmark::State& state) {
  Wizard& w = W();
  // Gives the field characters to draw. The Tick that follows lets the repaint caused by SetText
  // happen before `before` is read, so that paint is not counted.
  w.edit->SetText(u"  12345 ");
  kx::headless::Tick(0);
  const int before = w.edit->paints;
  for (auto _ : state) {
    // Invalidate marks the field, and UpdateWindow makes it paint now, so every iteration contains
    // one full paint of the field.
    w.edit->Invalidate();
    UpdateWindow(w.edit->Handle());
  }
  // kAvgIterations divides by the iteration count, giving paints per iteration; 1.0 means each
  // iteration ran exactly one paint.
  state.counters["paints"] =
      benchmark::Counter(double(w.edit->paints - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaintWizardField)->Unit(benchmark::kMicrosecond);

void BM_PaintStepLabel(benchmark::State& state) {
  Wizard& w = W();
  for (auto _ : state) {
    w.label->Invalidate();
    // The form's window is updated rather than the label's own handle.
    UpdateWindow(w.form->Handle());
  }
}
BENCHMARK(BM_PaintStepLabel)->Unit(benchmark::kMicrosecond);

void BM_TypedCharacterToPresentedRepaint(benchmark::State& state) {
  Wizard& w = W();
  // (200, 326) lies inside the field's layout bounds, x 126..319 and y 314..338 (Left 126 + Width
  // 193, Top 314 + Height 24).
  kx::headless::Click(200, 326);
  const int before = w.edit->paints;
  int n = 0;
  for (auto _ : state) {
    kx::headless::TypeText(u"7");
    // After every 16 characters the text is cleared with timing paused. Without this, the field's
    // text would grow with the iteration count and later keystrokes would cost more.
    if (++n == 16) {
      state.PauseTiming();
      w.edit->SetText(u"");
      kx::headless::Tick(0);
      n = 0;
      state.ResumeTiming();
    }
  }
  // Paints per typed character, the proof that each key reached a repaint.
  state.counters["paints"] =
      benchmark::Counter(double(w.edit->paints - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TypedCharacterToPresentedRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("FONTCONFIG_FILE", KX_TEST_FONTCONFIG, 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
