#!/usr/bin/env python3
"""Checks the include lines of the source tree against its layers.

Usage: check_layering.py ROOT   (ROOT holds src/, tests/, tools/, bench/)

Rules:
- a library under src/ includes only itself and libraries below it, in this order:
    platform: kernel < gdi < display < user < inet
    framework: core < graphics < controls
    platform < framework < {htmltext, httpget, marquee} < controls < wizard
  htmltext, httpget and marquee never include each other;
- a private header is included only from the folders named for it in PRIVATE;
- SDL, cairo, fontconfig, FreeType, giflib, libcurl, X11, ATK and GLib headers are included only
  under src/platform/ (cairo also in src/marquee/, the drawing layer, and its tests and
  fuzz targets); test programs under tests/platform/ and tests/e2e/ may use them directly.
Prints one line per violation and exits 1 when there is any.
"""
import os
import re
import sys

RANK = {
    "platform": 0, "platform/kernel": 1, "platform/gdi": 2, "platform/display": 3,
    "platform/user": 4, "platform/inet": 5,
    "framework/core": 10, "framework/graphics": 11, "framework/controls": 12,
    "htmltext": 20, "httpget": 20, "marquee": 20,
    "controls": 30, "wizard": 40,
}

# Header -> folders (prefixes of the including file's path) that may include it.
PRIVATE = {
    "platform/user/WindowSystem.h": ["src/platform/user/", "tests/platform/user/"],
    "platform/display/DisplayBackend.h": ["src/platform/display/", "src/platform/user/"],
    "platform/display/sdl/SdlX11.h": ["src/platform/display/sdl/"],
    "platform/display/sdl/PixelPresenter.h": ["src/platform/display/sdl/"],
    "platform/gdi/FontFace.h": ["src/platform/gdi/"],
    "platform/gdi/GdiObjects.h": ["src/platform/gdi/"],
    "framework/controls/ControlPaint.h": ["src/framework/controls/"],
    "framework/controls/ControlInternals.h": ["src/framework/controls/"],
    # The cairo interop exposes cairo: only where cairo is allowed.
    "platform/gdi/CairoInterop.h": ["src/platform/", "src/marquee/", "tests/platform/",
                                    "tests/marquee/", "bench/"],
}

FOREIGN = re.compile(r"^(SDL|cairo|fontconfig/|ft2build\.h|freetype|FT_|gif_lib\.h|curl/|X11/|atk|glib|gio/|gobject/)")
CAIRO = re.compile(r"^cairo")
CAIRO_ALLOWED = ["src/marquee/", "tests/marquee/", "tests/fuzz/", "bench/"]
# Test programs that talk to a library or a server directly, as a client would: the
# platform's own tests, the end-to-end helpers (an X client that pings the window) and the
# accessibility tests, which read the published ATK objects as a client does.
FOREIGN_ALLOWED_IN_TESTS = ["tests/platform/", "tests/e2e/", "tests/a11y/"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]|^\s*#\s*include\s+(FT_\w+)')
SOURCE = re.compile(r"\.(h|hpp|cpp|cc|c|in)$")


def unit_of(path):
    """The library a path under src/ (or an include spelling) belongs to, or None."""
    parts = path.split("/")
    if parts[0] in ("platform", "framework"):
        key = "/".join(parts[:2]) if len(parts) > 2 else parts[0]
        return key if key in RANK else parts[0]
    return parts[0] if parts[0] in RANK else None


def check(root):
    problems = []
    for top in ("src", "tests", "tools", "bench"):
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            rel_dir = os.path.relpath(dirpath, root)
            if rel_dir.startswith("tests/layering"):
                continue
            for name in sorted(filenames):
                if not SOURCE.search(name):
                    continue
                rel = os.path.join(rel_dir, name)
                with open(os.path.join(dirpath, name), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        header = m.group(2) or m.group(3)
                        angle = m.group(1) == "<" or m.group(3) is not None
                        where = f"{rel}:{number}: "
                        problems += [where + p for p in judge(rel, header, angle)]
    return problems


def judge(rel, header, angle):
    out = []
    if angle and FOREIGN.match(header):
        allowed = (rel.startswith("src/platform/") or
                   any(rel.startswith(p) for p in FOREIGN_ALLOWED_IN_TESTS) or
                   (CAIRO.match(header) and any(rel.startswith(p) for p in CAIRO_ALLOWED)))
        if not allowed:
            out.append(f"<{header}> is a platform library's header, outside src/platform/")
        return out
    if angle:
        return out
    for private, folders in PRIVATE.items():
        if header == private and not any(rel.startswith(p) for p in folders):
            out.append(f'"{header}" is private to {", ".join(folders)}')
    if not rel.startswith("src/"):
        return out
    mine = unit_of(rel[len("src/"):])
    theirs = unit_of(header)
    if mine is None or theirs is None or mine == theirs:
        return out
    if theirs == "platform" or mine == "platform":
        return out  # the shared platform/Windows.h
    if RANK[theirs] > RANK[mine]:
        out.append(f'"{header}" points up the layers ({mine} includes {theirs})')
    elif RANK[theirs] == RANK[mine]:
        out.append(f'"{header}" is a sibling subsystem ({mine} includes {theirs})')
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    problems = check(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
