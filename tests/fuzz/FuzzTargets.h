// The fuzz targets' entry points. Each takes one input and must return without a crash, a
// sanitizer report or a hang; an input that breaks an invariant of its reader aborts.
//
// libFuzzer drives each through LibFuzzerEntry.cpp (the fuzz build, -DKX_FUZZ=ON); the
// replay test runs every committed seed and regression through the same functions in every
// build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx::fuzz {

using Entry = int (*)(const uint8_t* data, size_t size);

// A layout description read into a tree of test components, written and read back.
int Layout(const uint8_t* data, size_t size);
// A layout description of real controls built, shown and driven on the headless display.
int Form(const uint8_t* data, size_t size);
// Two bytes of wrapping width, then a caption's markup: parsed, laid out, drawn, exported.
int Markup(const uint8_t* data, size_t size);
// An ini file's text: every section and key read, a write and a reread.
int Ini(const uint8_t* data, size_t size);
// An ini file's text with a fill's section: loaded into a background fill and painted.
int Fill(const uint8_t* data, size_t size);
// Encoded picture bytes (PNG, BMP, GIF, JPEG ...): decoded and drawn; the same bytes as the
// hex text of a picture.
int Picture(const uint8_t* data, size_t size);
// A whole HTTP response (status line, headers, body) as a loopback server sends it to the
// getter's worker.
int Http(const uint8_t* data, size_t size);

}  // namespace kx::fuzz
