// A layout description of real controls, as formshot reads one: built on the headless
// display, shown, ticked, clicked and typed into, then captured and destroyed.
#include <string_view>
#include <vector>

#include "FormShot.h"
#include "FuzzTargets.h"

int kx::fuzz::Form(const uint8_t* data, size_t size) {
  using kx::formshot::Step;
  static const std::vector<Step> steps = [] {
    std::vector<Step> s(5);
    s[0].kind = Step::Kind::Ticks;
    s[0].count = 3;
    s[1].kind = Step::Kind::Click;
    s[1].x = 120;
    s[1].y = 200;
    s[2].kind = Step::Kind::Type;
    s[2].text = u"12a";
    s[3].kind = Step::Kind::Key;
    s[3].name = "Tab";
    s[4].kind = Step::Kind::Ticks;
    s[4].count = 2;
    return s;
  }();
  kx::Image image;
  std::string error;
  kx::formshot::Render(std::string_view(reinterpret_cast<const char*>(data), size), steps, &image,
                       &error);
  return 0;
}
