#!/usr/bin/python3
"""A screen reader's view of the running wizard, over AT-SPI.

    atspi_client.py PID CUSTOMER
    atspi_client.py PID --positions SCALE X Y

Finds the application of process PID on the accessibility bus, reads its tree (the
frame, the labels, the link, the labelled field, the button), types CUSTOMER into the
field through EditableText, tries hostile offsets and a 1 MB text on it, presses the
button through Action and waits for the failure alert.

The failure alert must be in the tree: named by its caption, with its text as a label and
its OK button focused; the button is pressed through Action and the alert goes.

With --positions, it checks where the objects are on a desktop scaled by SCALE, whose
window's client area lies at X, Y on the screen: extents and points in screen pixels.

Exit codes: 0 all checks passed; 1 a check failed.
"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The interface getters are marked deprecated in some versions only; they still work.
warnings.simplefilter("ignore", DeprecationWarning)

EXPECT = {
    "frame": "Register full version",
    "link": "Register now",
    "field_label": "Customer ID:",
    "button": "Download full version",
    "alert": "Download failed",
}


def fail(message):
    print("atspi_client: FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def pump(seconds):
    """Runs the client's main context, so that events arrive."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.02)


def find_app(pid, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except GLib.Error:
                pass
        time.sleep(0.2)
    return None


def walk(node, depth=0, out=None):
    out = [] if out is None else out
    out.append((depth, node))
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)
    return out


def by_role(nodes, role):
    return [n for _, n in nodes if n.get_role() == role]


def action_names(node):
    action = node.get_action_iface()
    check(action is not None, node.get_name() + ": no Action interface")
    return [action.get_action_name(i) for i in range(action.get_n_actions())]


def text_of(node):
    text = node.get_text_iface()
    return text.get_text(0, text.get_character_count())


def near(a, b, what):
    check(abs(a - b) <= 1, "%s: %d, not %g" % (what, a, b))


def positions(pid, scale, x, y):
    """Extents in screen pixels, and a point in pixels finds the control drawn there."""
    app = find_app(pid, 20)
    check(app is not None, "application of pid %d not on the bus" % pid)
    nodes = walk(app)
    frame = by_role(nodes, Atspi.Role.FRAME)[0].get_component_iface()
    field = by_role(nodes, Atspi.Role.ENTRY)[0]
    f = frame.get_extents(Atspi.CoordType.SCREEN)
    print("atspi_client: frame at %d,%d %dx%d" % (f.x, f.y, f.width, f.height))
    near(f.x, x, "frame x")
    near(f.y, y, "frame y")
    near(f.width, 445 * scale, "frame width")
    near(f.height, 592 * scale, "frame height")
    e = field.get_component_iface().get_extents(Atspi.CoordType.WINDOW)
    print("atspi_client: field at %d,%d %dx%d in the window" % (e.x, e.y, e.width, e.height))
    near(e.x, 126 * scale, "field x")
    near(e.y, 314 * scale, "field y")
    near(e.width, 193 * scale, "field width")
    # Its height follows the font's metrics at the scale: within a pixel or two of 24 x scale.
    check(abs(e.height - 24 * scale) <= 2, "field height: %d, not about %g" % (e.height, 24 * scale))
    s = field.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    hit = frame.get_accessible_at_point(s.x + s.width - 2, s.y + s.height - 2,
                                        Atspi.CoordType.SCREEN)
    check(hit is not None and hit.get_role() == Atspi.Role.ENTRY,
          "the field's bottom-right pixel finds %r" % (hit and hit.get_role_name()))
    print("atspi_client: positions in screen pixels at %gx" % scale)
    return 0


def main():
    pid = int(sys.argv[1])
    if sys.argv[2] == "--positions":
        return positions(pid, float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
    customer = sys.argv[2]
    # A program stuck in a native dialog must not hang the client.
    Atspi.set_timeout(3000, 15000)

    app = find_app(pid, 20)
    check(app is not None, "application of pid %d not on the bus" % pid)
    print("atspi_client: application '%s' found" % app.get_name())

    # ---- The tree -------------------------------------------------------------------------
    nodes = walk(app)
    for depth, n in nodes:
        print("  " * depth + "%s '%s'" % (n.get_role_name(), n.get_name()))
    frames = by_role(nodes, Atspi.Role.FRAME)
    check(len(frames) == 1, "one frame, got %d" % len(frames))
    check(frames[0].get_name() == EXPECT["frame"], "frame named %r" % frames[0].get_name())

    labels = [n.get_name() for n in by_role(nodes, Atspi.Role.LABEL)]
    check(EXPECT["field_label"] in labels, "no label %r in %r" % (EXPECT["field_label"], labels))
    check(any(name.startswith("Step 1:") for name in labels), "step 1 label: %r" % labels)
    check(not any("<" in name for name in labels), "markup in a label's name: %r" % labels)

    links = by_role(nodes, Atspi.Role.LINK)
    check(len(links) == 1 and links[0].get_name() == EXPECT["link"], "the link: %r" % links)
    check("click" in action_names(links[0]) and "jump" in action_names(links[0]),
          "link actions: %r" % action_names(links[0]))
    check(links[0].get_state_set().contains(Atspi.StateType.FOCUSABLE), "link not focusable")

    entries = by_role(nodes, Atspi.Role.ENTRY)
    check(len(entries) == 1, "one entry, got %d" % len(entries))
    field = entries[0]
    check(field.get_name() == EXPECT["field_label"], "field named %r" % field.get_name())
    relations = [r for r in field.get_relation_set()
                 if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
    check(relations and relations[0].get_target(0).get_name() == EXPECT["field_label"],
          "field not labelled by %r" % EXPECT["field_label"])
    states = field.get_state_set()
    for state in (Atspi.StateType.EDITABLE, Atspi.StateType.SINGLE_LINE,
                  Atspi.StateType.FOCUSED, Atspi.StateType.SHOWING):
        check(states.contains(state), "field lacks state %s" % state.value_nick)

    buttons = by_role(nodes, Atspi.Role.PUSH_BUTTON)
    check(len(buttons) == 1 and buttons[0].get_name() == EXPECT["button"],
          "the button: %r" % [b.get_name() for b in buttons])
    check(action_names(buttons[0]) == ["click"], "button actions %r" % action_names(buttons[0]))
    check(len(by_role(nodes, Atspi.Role.PROGRESS_BAR)) == 1, "no progress bar")
    print("atspi_client: tree as expected")

    # ---- Typing through EditableText, with events -------------------------------------------
    inserted = []
    listener = Atspi.EventListener.new(
        lambda e: inserted.append(e.any_data) if e.source == field else None)
    listener.register("object:text-changed:insert")
    editable = field.get_editable_text_iface()
    text = field.get_text_iface()
    check(editable.insert_text(0, customer, len(customer.encode())), "insert_text refused")
    pump(1.0)
    check(text_of(field) == customer, "field holds %r" % text_of(field))
    check(customer in inserted, "no text-insert event with %r (got %r)" % (customer, inserted))
    print("atspi_client: typed %s through EditableText, event seen" % customer)

    # ---- Hostile input: clamped or refused, and the program stays --------------------------
    check(not text.set_caret_offset(10 ** 6), "caret offset beyond the text accepted")
    check(not text.set_caret_offset(-5), "negative caret offset accepted")
    check(text.get_text(2, 10 ** 6) == customer[2:], "end offset not clamped")
    try:
        text.get_text(-5, 3)
    except GLib.Error:
        pass
    editable.insert_text(10 ** 6, "9", 1)  # clamped to the end
    check(text_of(field) == customer + "9", "insert beyond the end: %r" % text_of(field))
    editable.delete_text(len(customer), 10 ** 6)
    big = "7" * (1 << 20)
    check(editable.set_text_contents(big), "1 MB text refused")
    check(text.get_character_count() == 1 << 20, "1 MB text: %d" % text.get_character_count())
    check(editable.set_text_contents(customer), "set_text_contents refused")
    check(text_of(field) == customer, "field holds %r after the 1 MB text" % text_of(field))
    print("atspi_client: bad offsets clamped or refused, 1 MB text taken")

    # ---- The link: focused and followed through AT-SPI --------------------------------------
    link = links[0]
    check(link.get_component_iface().grab_focus(), "the link refused the focus")
    pump(0.5)
    check(link.get_state_set().contains(Atspi.StateType.FOCUSED), "link not focused")
    check(not field.get_state_set().contains(Atspi.StateType.FOCUSED), "field still focused")
    check(link.get_action_iface().do_action(action_names(link).index("jump")), "jump refused")
    pump(0.5)
    print("atspi_client: link focused and followed")

    # ---- The button through Action, then the failure alert ---------------------------------
    check(buttons[0].get_action_iface().do_action(0), "do_action refused")
    end = time.monotonic() + 20
    alert = None
    while time.monotonic() < end and alert is None:
        pump(0.3)
        try:
            alert = next(iter(by_role(walk(app), Atspi.Role.ALERT)), None)
        except GLib.Error:
            alert = None  # the program is busy in a dialog of the platform
    check(alert is not None, "no alert in the tree after the button was pressed through Action")
    check(alert.get_name() == EXPECT["alert"], "alert named %r" % alert.get_name())
    check(alert.get_state_set().contains(Atspi.StateType.MODAL), "alert not modal")
    inner = walk(alert)
    texts = [n.get_name() for n in by_role(inner, Atspi.Role.LABEL)]
    check(any("customer" in t.lower() for t in texts), "alert text: %r" % texts)
    ok = by_role(inner, Atspi.Role.PUSH_BUTTON)
    check(len(ok) == 1 and ok[0].get_name() == "OK",
          "alert buttons: %r" % [b.get_name() for b in ok])
    check(action_names(ok[0]) == ["click"], "alert button actions %r" % action_names(ok[0]))
    end = time.monotonic() + 5
    while time.monotonic() < end and not ok[0].get_state_set().contains(Atspi.StateType.FOCUSED):
        pump(0.2)
    check(ok[0].get_state_set().contains(Atspi.StateType.FOCUSED), "the alert's OK not focused")
    print("atspi_client: alert '%s': %r, OK focused" % (alert.get_name(), texts))
    check(ok[0].get_action_iface().do_action(0), "alert button refused")
    end = time.monotonic() + 10
    gone = False
    while time.monotonic() < end and not gone:
        pump(0.3)
        try:
            gone = not by_role(walk(app), Atspi.Role.ALERT)
        except GLib.Error:
            gone = False
    check(gone, "the alert stayed after its OK was pressed through Action")
    print("atspi_client: OK pressed through Action, the alert is gone")
    print("atspi_client: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
