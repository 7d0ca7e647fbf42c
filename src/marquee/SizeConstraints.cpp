/*
 * Keeps a control's size limits: each setter turns negatives into 0 and, when one bound crosses
 * the other, moves the other so the minimum never exceeds a nonzero maximum; OnChange is raised
 * only when a value really changes, and Assign copies all four limits as they are and raises it
 * once.
 */
#include "marquee/SizeConstraints.h"

#include <algorithm>

const TClassInfo* TSizeConstraints::StaticClass() {
  using C = TSizeConstraints;
  // Built on the first call only; each limit streams with default 0, which means no limit.
  static const TClassInfo* info = TClassBuilder<C>("TSizeConstraints", TPersistent::StaticClass())
                                      .Integer("MaxHeight", &C::MaxHeight, &C::SetMaxHeight, 0)
                                      .Integer("MaxWidth", &C::MaxWidth, &C::SetMaxWidth, 0)
                                      .Integer("MinHeight", &C::MinHeight, &C::SetMinHeight, 0)
                                      .Integer("MinWidth", &C::MinWidth, &C::SetMinWidth, 0)
                                      .Build();
  return info;
}

void TSizeConstraints::Assign(const TPersistent* source) {
  auto* s = dynamic_cast<const TSizeConstraints*>(source);
  // A source of another class, or this object itself, changes nothing and raises no event.
  if (!s || s == this) return;
  FMaxHeight = s->FMaxHeight;
  FMaxWidth = s->FMaxWidth;
  FMinHeight = s->FMinHeight;
  FMinWidth = s->FMinWidth;
  Change();
}

void TSizeConstraints::Change() {
  if (FOnChange) FOnChange(this);
}

void TSizeConstraints::SetMaxHeight(int v) {
  v = std::max(v, 0);
  if (v == FMaxHeight) return;
  FMaxHeight = v;
  // Example: with minimum 50, a maximum of 30 lowers the minimum to 30; a maximum of 0 leaves it.
  if (v > 0 && v < FMinHeight) FMinHeight = v;
  Change();
}

void TSizeConstraints::SetMaxWidth(int v) {
  v = std::max(v, 0);
  if (v == FMaxWidth) return;
  FMaxWidth = v;
  if (v > 0 && v < FMinWidth) FMinWidth = v;
  Change();
}

void TSizeConstraints::SetMinHeight(int v) {
  v = std::max(v, 0);
  if (v == FMinHeight) return;
  FMinHeight = v;
  // Example: with maximum 40, a minimum of 60 raises the maximum to 60; a maximum of 0 stays
  // unlimited.
  if (FMaxHeight > 0 && v > FMaxHeight) FMaxHeight = v;
  Change();
}

void TSizeConstraints::SetMinWidth(int v) {
  v = std::max(v, 0);
  if (v == FMinWidth) return;
  FMinWidth = v;
  if (FMaxWidth > 0 && v > FMaxWidth) FMaxWidth = v;
  Change();
}
