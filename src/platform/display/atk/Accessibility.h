// What assistive technologies (screen readers, magnifiers, test clients) see of the user
// interface, and the bridge that publishes it over AT-SPI.
//
// The layers above describe their objects as a tree of Node; the bridge wraps each node
// that a client asks for in an ATK object, answers the client's requests from the node,
// and turns the Notify* calls into ATK signals, which the AT-SPI bridge sends on the
// accessibility bus. Everything runs on the user-interface thread: the bridge's D-Bus
// traffic is dispatched from GLib's main context, which the display's message loop polls
// beside its own connection (see display/LoopSource.h).
//
// Texts are UTF-16 and text offsets count UTF-16 units here; the bridge converts to the
// character offsets of ATK and clamps whatever a client sends.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Windows.h"

namespace kx::a11y {

enum class Role : uint8_t {
  Unknown,
  Application,
  Frame,
  Dialog,
  Alert,
  Panel,
  Label,
  Link,
  Entry,
  PushButton,
  ProgressBar,
};

// States, as a bit set.
enum State : uint32_t {
  kEnabled = 1u << 0,  // also reported as sensitive
  kVisible = 1u << 1,
  kShowing = 1u << 2,
  kFocusable = 1u << 3,
  kFocused = 1u << 4,
  kEditable = 1u << 5,
  kSingleLine = 1u << 6,
  kBusy = 1u << 7,
  kActive = 1u << 8,  // the active window
  kModal = 1u << 9,
  kIndeterminate = 1u << 10,
  kSelectableText = 1u << 11,
  kDefault = 1u << 12,  // the default button
};
using States = uint32_t;

enum class Relation : uint8_t { LabelledBy, LabelFor };

// The text of a node with the text interfaces (read, caret, selection, and editing when
// the node is editable). Offsets are UTF-16 units and in range when they reach here.
class Text {
 public:
  virtual ~Text() = default;
  virtual std::u16string Contents() = 0;
  virtual int CaretOffset() = 0;
  virtual void SetCaretOffset(int offset) = 0;
  // The selection as [start, end); start == end when nothing is selected.
  virtual void Selection(int* start, int* end) = 0;
  virtual void SetSelection(int start, int end) = 0;
  // The screen rectangle of the character at offset (empty when it cannot be told).
  virtual RECT CharacterExtents(int offset) = 0;
  // Editing: false (and nothing changed) when the node is not editable.
  virtual bool Editable() = 0;
  virtual bool SetContents(const std::u16string& text) = 0;
  virtual bool Insert(int offset, const std::u16string& text) = 0;
  virtual bool Delete(int start, int end) = 0;
};

class Node {
 public:
  virtual ~Node();

  virtual Role GetRole() = 0;
  virtual std::u16string GetName() = 0;
  virtual std::u16string GetDescription() { return {}; }
  virtual Node* GetParent() = 0;
  virtual int GetChildCount() = 0;
  virtual Node* GetChild(int index) = 0;  // null when out of range
  virtual States GetStates() = 0;
  // Screen coordinates.
  virtual RECT GetExtents() = 0;
  virtual Node* GetRelation(Relation) { return nullptr; }
  virtual bool GrabFocus() { return false; }

  // Actions by index ("click", "jump", "press"...). DoAction only starts the action: it
  // runs later from the message loop, so a client is never kept waiting on a dialog.
  virtual int GetActionCount() { return 0; }
  virtual std::string GetActionName(int) { return {}; }
  virtual bool DoAction(int) { return false; }

  // Null when the node has no text interfaces.
  virtual Text* GetText() { return nullptr; }

  int IndexInParent();

 private:
  friend struct Peers;
  void* peer_ = nullptr;  // the bridge's ATK object, while there is one
};

// The bridge. Start wraps `application` (role Application; its children are the windows)
// and connects to the accessibility bus. It returns false, and the program runs on
// without it, when accessibility is switched off (NO_AT_BRIDGE=1), there is no session
// bus, or the bus cannot be reached.
bool Start(Node* application);
void Stop();
bool Running();
// Whether events are heard: the bridge runs, or a test observes them in its place.
bool Listening();

// Events. They are sent only for nodes a client has seen (a focus event makes the node
// known); without a running bridge they cost a test and return.
void NotifyFocus(Node* node);
void NotifyStateChanged(Node* node, State state, bool on);
void NotifyNameChanged(Node* node);
// `child` is already among (or already gone from) `parent`'s children.
void NotifyChildAdded(Node* parent, Node* child);
void NotifyChildRemoved(Node* parent, Node* child);
void NotifyTextInserted(Node* node, int offset, const std::u16string& text);
void NotifyTextRemoved(Node* node, int offset, const std::u16string& text);
void NotifyCaretMoved(Node* node, int offset);
void NotifySelectionChanged(Node* node);
void NotifyWindowActivated(Node* node, bool active);
// The node goes away: its ATK object, if any, turns defunct and forgets it.
void NodeDestroyed(Node* node);

// Tests see every event as it is raised, with or without a running bridge: the event's
// name ("focus", "state:busy", "text-insert" ...), the node, an offset and a text.
using EventObserver = void (*)(const char* event, Node* node, int offset,
                               const std::u16string& text, bool on);
void SetEventObserverForTesting(EventObserver observer);
// The node's ATK object (an AtkObject*), made if needed: tests call the ATK interfaces on
// it as the AT-SPI bridge would, without a bus.
void* PeerForTesting(Node* node);

}  // namespace kx::a11y
