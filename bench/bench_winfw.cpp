// A full repaint of a 445 x 592 form with ten controls, presented on the headless display.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/controls/ExtCtrls.h"
#include "framework/controls/Forms.h"
#include "framework/controls/Register.h"
#include "framework/controls/StdCtrls.h"
#include "framework/core/Streaming.h"
#include "platform/display/Headless.h"
#include "platform/user/User.h"

namespace {

// Creates a control owned by `form` and shown inside `parent`. Ownership by the form means the
// final delete of the form also frees every control made here.
template <class T>
T* Add(TForm* form, TWinControl* parent, int l, int t, int w, int h) {
  T* c = new T(form);
  c->SetParent(parent);
  c->SetBounds(l, t, w, h);
  return c;
}

// Fixed-size, word-wrapped label, so wrapping at the given width is part of each repaint.
TLabel* Text(TForm* form, TWinControl* parent, int l, int t, int w, int h, const char16_t* s) {
  auto* label = Add<TLabel>(form, parent, l, t, w, h);
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetCaption(s);
  return label;
}

void BM_FullRepaint(benchmark::State& state) {
  // Starts the headless display and registers classes before any form is built.
  kx::headless::Start();
  RegisterFrameworkClasses();
  auto* form = new TForm(nullptr);
  form->SetBorderStyle(bsDialog);
  form->SetClientWidth(445);
  form->SetClientHeight(592);
  form->SetColor(clWhite);
  form->Font()->SetName(u"Verdana");
  form->Font()->SetHeight(-13);
  // Top band 0..65 and, further down, note panel 527..592 (592 − 65 = 527) frame the content
  // between them.
  auto* band = Add<TPanel>(form, form, 0, 0, 445, 65);
  band->SetBevelOuter(bvNone);
  band->SetColor(TColor(13531904));
  Text(form, band, 16, 3, 411, 59, u"Kostenlose Registrierung f\u00fcr die Vollversion");
  Text(form, form, 16, 82, 411, 70,
       u"Schritt 1: Klicken Sie den folgenden Link und registrieren Sie sich:");
  Text(form, form, 16, 152, 411, 27, u"Jetzt registrieren");
  Text(form, form, 16, 212, 411, 92,
       u"Schritt 2: Geben Sie die Kundennummer ein, die Sie nach der Registrierung per "
       u"E-Mail erhalten haben:");
  Text(form, form, 0, 318, 120, 16, u"Kundennummer:");
  Add<TEdit>(form, form, 126, 314, 193, 24);
  Text(form, form, 16, 375, 411, 74,
       u"Schritt 3: Laden Sie die Vollversion herunter und installieren Sie diese auf Ihrem "
       u"Computer:");
  Add<TButton>(form, form, 126, 461, 193, 38)->SetCaption(u"Vollversion herunterladen");
  // Bottom panel carrying a caption of its own, painted by the panel rather than by a label.
  auto* note = Add<TPanel>(form, form, 0, 527, 445, 65);
  note->SetBevelOuter(bvNone);
  note->SetColor(TColor(13892094));
  note->SetCaption(u"Bitte achten Sie auf die korrekte Eingabe Ihrer Daten.");
  // Show and the first Tick do the initial paint outside the loop, so the loop times repaints
  // only.
  form->Show();
  kx::headless::Tick(0);

  for (auto _ : state) {
    // Invalidates the form and every child with erase, so the Tick that follows repaints the whole
    // window rather than only what changed.
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    kx::headless::Tick(0);  // paints everything and presents the back buffer
  }
  // The Tick after deleting lets the headless display process the destroyed windows before the
  // next benchmark starts.
  delete form;
  kx::headless::Tick(0);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// A layout description of N labels and N panels read into a form: the reader's time must
// grow linearly with the number of components.
std::string ManyComponents(int n) {
  // Each i adds a panel with a nested label, so n yields 2n components. Left = i gives each panel
  // distinct bounds.
  std::string text = "object Form1: TForm\n  Caption = 'many'\n";
  for (int i = 0; i < n; ++i) {
    const std::string id = std::to_string(i);
    // The caption joins quoted parts with a character code, so the reader's joining path runs once
    // per panel.
    text += "  object Panel" + id + ": TPanel\n    Left = " + id +
            "\n    Top = 8\n    Width = 40\n    Height = 20\n"
            "    Caption = 'item '#252' " +
            id + "'\n    object Label" + id +
            ": TLabel\n      Left = 2\n      Top = 2\n      Caption = 'x'\n    end\n  end\n";
  }
  return text + "end\n";
}

void BM_ReadLayout(benchmark::State& state) {
  kx::headless::Start();
  RegisterFrameworkClasses();
  const std::string text = ManyComponents(int(state.range(0)));
  for (auto _ : state) {
    auto* form = new TForm(nullptr);
    TLayoutError err;
    if (!ReadComponentText(text, form, &err)) state.SkipWithError(err.message.c_str());
    // Destroying the form and its Tick happen with timing paused, so only reading is measured.
    state.PauseTiming();
    delete form;
    kx::headless::Tick(0);
    state.ResumeTiming();
  }
  // Sets n for Complexity(), which fits the times against the component count.
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
// Multiplier 4 gives 64, 256, 1024 and 4096 panel-label pairs.
BENCHMARK(BM_ReadLayout)
    ->RangeMultiplier(4)
    ->Range(64, 4096)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
