// Reference images: a picture committed beside its test case, compared with what the code
// draws now by maximum and cumulative difference, with room for anti-aliasing. On a
// mismatch the actual picture and a difference picture go into the artifacts folder and
// the failure names them. KX_UPDATE_REFERENCES=1 rewrites the references instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/display/Display.h"

namespace kx::test {

// How far a picture may stray from its reference. Channel differences are absolute
// differences of R, G and B (0..255).
struct ImageTolerance {
  // The largest difference of any channel of any pixel: anti-aliased edges may move a
  // little with the rasteriser, a wrong colour or a missing line may not.
  int maxChannel = 48;
  // The sum of all channel differences over the picture: a few grey edge pixels pass, a
  // shifted line of text does not.
  uint64_t cumulative = 3000;
};

struct ImageDifference {
  bool sameSize = false;
  int maxChannel = 0;       // largest channel difference
  uint64_t cumulative = 0;  // sum of all channel differences
  int pixels = 0;           // pixels that differ at all
  kx::Image diff;           // the reference faded, differing pixels in red by how much
};

// Compares two pictures pixel by pixel (alpha ignored).
ImageDifference CompareImages(const kx::Image& expected, const kx::Image& actual);

// Reads a PNG file; nothing when it cannot be read.
std::optional<kx::Image> LoadImage(const std::string& path);

// Writes an opaque picture as a small PNG: with a palette when it has at most 256 colours,
// else as RGB, compressed at the highest level. False on failure.
bool WriteCompactPng(const kx::Image& image, const std::string& path);

// Whether KX_UPDATE_REFERENCES=1 asks for the references to be rewritten.
bool UpdatingReferences();

// Checks `actual` against the PNG at `referencePath` (absolute). With the update switch
// the reference is written instead and the check passes.
::testing::AssertionResult MatchesReferenceImage(const kx::Image& actual,
                                                 const std::string& referencePath,
                                                 const ImageTolerance& tolerance = {});

}  // namespace kx::test
