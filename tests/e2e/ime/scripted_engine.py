#!/usr/bin/python3
"""A tiny, deterministic input method for the end-to-end tests, served to an ibus-daemon.

Latin letters compose kana, as a romaji input method does: "a" shows the pre-edit "あ",
"k" then "a" shows "か" (a consonant waits in the pre-edit as itself). While a pre-edit is
open: Space or Return commits it, Escape cancels it, BackSpace takes its last character
back, Left and Right move the input method's cursor inside it. Every other key, and every
key while nothing is composed, goes on to the program untouched.

    scripted_engine.py LOG_DIR

Connects to the daemon named by IBUS_ADDRESS, registers itself as the engine "kxscripted"
and makes it the global engine. It writes into LOG_DIR:
    ready      once the engine is registered and is the global engine
    cursor.log one line "x y w h" per cursor location the client sends (where the
               candidate window goes, in screen pixels)
    events.log what it saw and did: keys, focus, pre-edits, commits, cancels
    answers.log with KX_IME_ANSWER_AFTER_MS set: the wall-clock time (seconds) at which
               each deferred answer went out
"""

import os
import sys
import time

import gi

gi.require_version("IBus", "1.0")
from gi.repository import GLib, GObject, IBus  # noqa: E402

ENGINE = "kxscripted"

VOWELS = {"a": 0, "i": 1, "u": 2, "e": 3, "o": 4}
ROWS = {
    "": "あいうえお",
    "k": "かきくけこ",
    "s": "さしすせそ",
    "t": "たちつてと",
    "n": "なにぬねの",
    "m": "まみむめも",
}

log_dir = sys.argv[1] if len(sys.argv) > 1 else "."


# KX_IME_ANSWER_AFTER_MS: the pre-edits and commits go out this long after the key's
# reply, as from an engine that looks its answers up asynchronously.
answer_after_ms = int(os.environ.get("KX_IME_ANSWER_AFTER_MS", "0"))


def later(send):
    if answer_after_ms <= 0:
        send()
        return

    def go():
        send()
        log("answers.log", "%.6f" % time.time())
        return False

    GLib.timeout_add(answer_after_ms, go)


def log(name, line):
    with open(os.path.join(log_dir, name), "a", encoding="utf-8") as f:
        f.write(line + "\n")


class ScriptedEngine(IBus.Engine):
    __gtype_name__ = "KxScriptedEngine"

    def __init__(self, **kwargs):
        super().__init__(**kwargs)
        self.kana = ""  # the composed characters
        self.pending = ""  # a consonant waiting for its vowel
        self.cursor = 0  # the input method's cursor, in characters of the pre-edit

    def preedit(self):
        return self.kana + self.pending

    def insert(self, text):
        self.kana = self.kana[: self.cursor] + text + self.kana[self.cursor :]
        self.cursor += len(text)

    def show(self):
        # A consonant waiting for its vowel stands at the cursor, the cursor right of it.
        text = self.kana[: self.cursor] + self.pending + self.kana[self.cursor :]
        cursor = self.cursor + len(self.pending)
        t = IBus.Text.new_from_string(text)
        t.append_attribute(IBus.AttrType.UNDERLINE, IBus.AttrUnderline.SINGLE, 0, len(text))
        later(lambda: self.update_preedit_text(t, cursor, bool(text)))
        log("events.log", "preedit %s %d" % (text, cursor))

    def end(self, what, commit):
        text = self.kana[: self.cursor] + self.pending + self.kana[self.cursor :]
        self.kana, self.pending, self.cursor = "", "", 0
        later(lambda: self.update_preedit_text(IBus.Text.new_from_string(""), 0, False))
        if commit:
            later(lambda: self.commit_text(IBus.Text.new_from_string(text)))
        log("events.log", "%s %s" % (what, text))

    def do_process_key_event(self, keyval, keycode, state):
        released = bool(state & IBus.ModifierType.RELEASE_MASK)
        log("events.log", "key %s %s" % (IBus.keyval_name(keyval), "up" if released else "down"))
        if released or state & (IBus.ModifierType.CONTROL_MASK | IBus.ModifierType.MOD1_MASK):
            return False
        ch = chr(keyval) if 0x20 < keyval < 0x7F else ""
        if ch.isalpha() and ch.islower():
            if ch in VOWELS:
                row = ROWS.get(self.pending)
                self.insert(row[VOWELS[ch]] if row else self.pending + ROWS[""][VOWELS[ch]])
                self.pending = ""
            else:
                self.insert(self.pending)
                self.pending = ch
            self.show()
            return True
        if not self.preedit():
            return False
        if keyval in (IBus.KEY_space, IBus.KEY_Return, IBus.KEY_KP_Enter):
            self.end("commit", True)
        elif keyval == IBus.KEY_Escape:
            self.end("cancel", False)
        elif keyval == IBus.KEY_BackSpace:
            if self.pending:
                self.pending = ""
            elif self.cursor > 0:
                self.kana = self.kana[: self.cursor - 1] + self.kana[self.cursor :]
                self.cursor -= 1
            self.show()
        elif keyval in (IBus.KEY_Left, IBus.KEY_Right):
            self.insert(self.pending)
            self.pending = ""
            step = -1 if keyval == IBus.KEY_Left else 1
            self.cursor = min(max(self.cursor + step, 0), len(self.kana))
            self.show()
        # Any other key while composing is swallowed, as input methods do.
        return True

    def do_set_cursor_location(self, x, y, w, h):
        log("cursor.log", "%d %d %d %d" % (x, y, w, h))

    def do_focus_in(self):
        log("events.log", "focus-in")

    def do_focus_out(self):
        log("events.log", "focus-out")
        self.kana, self.pending, self.cursor = "", "", 0

    def do_reset(self):
        log("events.log", "reset")
        self.kana, self.pending, self.cursor = "", "", 0


def main():
    IBus.init()
    bus = IBus.Bus()
    if not bus.is_connected():
        print("scripted_engine: cannot reach the input method daemon", file=sys.stderr)
        return 1
    loop = GLib.MainLoop()
    bus.connect("disconnected", lambda *_: loop.quit())
    factory = IBus.Factory.new(bus.get_connection())
    factory.add_engine(ENGINE, GObject.type_from_name("KxScriptedEngine"))
    component = IBus.Component.new(
        "org.kestrix.ScriptedEngine", "Scripted test input method", "1.0", "MIT",
        "Kestrix", "", "", "kestrix")
    component.add_engine(IBus.EngineDesc.new(
        ENGINE, "Scripted kana", "Scripted test input method", "ja", "MIT", "Kestrix", "",
        "us"))
    bus.register_component(component)

    # The daemon asks this process's factory for the engine while the call is running:
    # only an asynchronous call leaves the loop free to answer it.
    def done(bus, result):
        try:
            ok = bus.set_global_engine_async_finish(result)
        except GLib.Error as e:
            print("scripted_engine: the daemon refused the engine: %s" % e.message, file=sys.stderr)
            ok = False
        if not ok:
            loop.quit()
            return
        open(os.path.join(log_dir, "ready"), "w").close()

    bus.set_global_engine_async(ENGINE, -1, None, done)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
