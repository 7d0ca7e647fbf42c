// Standard controls: the plain text label, the push button, and minimal edit, check box
// and radio button controls, one header each; this one includes them all.
#pragma once

#include "framework/controls/Button.h"
#include "framework/controls/ButtonControl.h"
#include "framework/controls/CheckBox.h"
#include "framework/controls/Edit.h"
#include "framework/controls/Label.h"
#include "framework/controls/RadioButton.h"
