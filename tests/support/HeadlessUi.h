// The headless UI test fixture: the headless display on the virtual clock, a form built
// from a layout description, screenshots of the window or of one control, and pictures
// saved as test artifacts or compared with reference images.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "framework/controls/Controls.h"
#include "framework/controls/Forms.h"
#include "platform/display/Display.h"
#include "support/Artifacts.h"
#include "support/ReferenceImage.h"

namespace kx::test {

// The text of a file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

class HeadlessUiTest : public ::testing::Test {
 protected:
  // Starts the headless display (records cleared) and registers the framework's classes.
  void SetUp() override;
  // Frees the form and the application's forms (forgetting its run state), drains the
  // queue and destroys every window a test left behind.
  void TearDown() override;

  // Reads a whole layout description into `root` (a new TForm held by the fixture when
  // null). Fails with the line and the reader's message.
  ::testing::AssertionResult LoadLayout(std::string_view text, TComponent* root = nullptr);
  // Shows the fixture's form and processes everything waiting.
  void ShowForm();
  // Processes everything that is waiting, paints included.
  void Pump();
  // The top-level client area, after painting.
  kx::Image Shot();
  // The control's bounds cut out of Shot() (the whole shot for the top-level form).
  kx::Image ShotOf(const TControl* control);
  // Writes the picture to <artifacts>/<name>.png; the path, or empty.
  std::string SaveArtifact(const kx::Image& image, const std::string& name) {
    return SaveTestImage(image, name);
  }

  template <class T>
  T* Find(const char* name) {
    return form ? dynamic_cast<T*>(form->FindComponent(name)) : nullptr;
  }

  TForm* form = nullptr;  // owned by the fixture, freed in TearDown
};

// The rectangle of `image` at (left, top), `width` x `height`, clipped to the image.
kx::Image Crop(const kx::Image& image, int left, int top, int width, int height);

}  // namespace kx::test
