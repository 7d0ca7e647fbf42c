// What assistive technologies see of the wizard's controls: the HTML label (a label, or a
// link with "click" and "jump"), the flat text field (an entry with the text interfaces).
#pragma once

#include "framework/controls/Accessible.h"

class TCustomFlatEdit;

// The field's text, caret or selection may have changed: clients are told what changed
// (inserted and removed text, caret, selection), measured against what they were told
// last. Does nothing while no client knows the field.
void AccessibleEditChanged(TCustomFlatEdit* edit);
