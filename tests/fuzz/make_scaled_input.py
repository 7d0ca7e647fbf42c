#!/usr/bin/env python3
"""Writes one large, well-formed input of about BYTES bytes for a fuzz target, to time
the target's reader at two sizes: its time (and memory) must grow linearly.

    make_scaled_input.py TARGET BYTES OUTPUT
"""
import sys


def layout(n):
    out = ["object Form1: TTestRoot\n  Caption = '" + "x" * 64 + "'\n"]
    size, i = 0, 0
    while size < n:
        block = (f"  object C{i}: TTestControl\n    Left = {i}\n"
                 f"    Caption = 'item '#252' {i}'\n    Anchors = [akLeft, akTop]\n"
                 f"    Font.Name = 'Verdana'\n  end\n")
        out.append(block)
        size += len(block)
        i += 1
    out.append("end\n")
    return "".join(out).encode()


def markup(n):
    unit = ('<b>Step 1:</b> <font color=#FF0000 size=+1>click</font> the '
            '<a href="http://example.com/">link</a> and register.<br>')
    return b"\x9b\x01" + (unit * (n // len(unit) + 1)).encode()


def ini(n):
    out, size, i = [], 0, 0
    while size < n:
        line = f"[Section{i}]\nKey{i}=Value {i}\nNumber{i}=${i:X}\n; comment\n"
        out.append(line)
        size += len(line)
        i += 1
    return "".join(out).encode()


def fill(n):
    hexdata = "89504E470D0A1A0A" + "AB" * (n // 2)
    return (f"[Fill]\nColor=255\nGradientType=1\nPicture={hexdata}\n"
            f"PictureSize={len(hexdata)}\n").encode()


def http(n):
    body = bytes(i * 31 % 251 for i in range(n))
    return b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(body) + body


def main():
    target, n, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    makers = {"layout": layout, "markup": markup, "ini": ini, "fill": fill, "http": http}
    if target not in makers:
        return 1
    with open(path, "wb") as f:
        f.write(makers[target](n))
    return 0


if __name__ == "__main__":
    sys.exit(main())
