// The control hierarchy of the user-interface framework.
//
//   TControl        bounds, alignment, anchors, visibility, colour, font, cursor, hint,
//                   pop-up menu, mouse events and the message handler every control shares
//   TGraphicControl a windowless control: it paints on its parent's surface through its own
//                   canvas and lies below every windowed sibling
//   TWinControl     a control with a window (HWND) of its own: children, tab order, focus,
//                   keyboard, alignment of children
//   TCustomControl  a windowed control that draws itself on a canvas (Paint)
//
// One header each (the rules for messages and ownership: Control.h); this one includes
// them all.
#pragma once

#include "framework/controls/Control.h"
#include "framework/controls/CustomControl.h"
#include "framework/controls/GraphicControl.h"
#include "framework/controls/WinControl.h"
