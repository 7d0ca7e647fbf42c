// The accessibility bridge: each Node a client asks for is wrapped in a GObject derived
// from AtkObject, with the ATK interfaces its node offers; ATK's utility class is pointed
// at our root, and the AT-SPI bridge (atk-bridge) publishes the tree on the accessibility
// bus. GLib's default main context is run from the display's wait (LoopSource), on the
// user-interface thread.
//
// A wrapper lives as long as anybody holds it: the node holds one reference while it
// exists, the AT-SPI bridge its own. A node that goes away leaves its wrapper defunct;
// every entry point tests for that first.
#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/display/DisplayBackend.h"
#include "platform/display/LoopSource.h"
#include "platform/display/atk/Accessibility.h"
#include "platform/kernel/Unicode.h"

namespace kx::a11y {

// ---------------------------------------------------------------------------------------
// Offsets: ATK counts characters (code points), the nodes UTF-16 units.

namespace {

// Counts characters by stepping over each one by the units kx::CodePointUnits reports; when that
// is 2 for a surrogate pair, a letter followed by a pair is 3 units and counts 2.
int CharCount(const std::u16string& s) {
  int n = 0;
  for (size_t i = 0; i < s.size(); i += kx::CodePointUnits(s, i))
    ++n;
  return n;
}

// The UTF-16 index of character `chars` (clamped to the text).
int UnitIndex(const std::u16string& s, int chars) {
  // Walks forward `chars` characters from the start and stops at the end of the text. For the
  // 3-unit text above, chars = 2 gives 3 and chars = 5 also gives 3; a zero or negative count
  // gives 0 because the loop never runs.
  size_t i = 0;
  for (int n = 0; n < chars && i < s.size(); ++n)
    i += kx::CodePointUnits(s, i);
  return int(i);
}

// The character index of UTF-16 index `units` (clamped to the text).
int CharIndex(const std::u16string& s, int units) {
  // Clamps `units` to [0, size] first, then counts every character that starts before that point.
  // A unit index inside a character rounds up past it: in the letter-plus-pair text, units = 2
  // counts the letter at 0 and the pair at 1, giving 2.
  const size_t end = std::min(s.size(), size_t(std::max(units, 0)));
  int n = 0;
  for (size_t i = 0; i < end; i += kx::CodePointUnits(s, i))
    ++n;
  return n;
}

// The copy comes from g_strdup, so the caller owns it and frees it with g_free, as ATK's text
// getters expect.
gchar* Dup(const std::u16string& s) {
  return g_strdup(kx::Utf16ToUtf8(s).c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The wrapper types

struct KxAtk {
  // Must stay the first member: GLib treats the instance as an AtkObject, and every cast below
  // relies on that layout.
  AtkObject parent;
  // Null once Peers::Forget has run; every ATK entry point reads it through NodeOf and answers as
  // defunct when it is null.
  Node* node;
  // The strings are heap pointers because GLib allocates the instance without running C++
  // constructors. InstanceInit creates them and Finalize deletes them.
  std::string* name;         // the last name handed out (ATK returns it unowned)
  std::string* description;  // the same for the description
  // One slot per action index, grown on demand by GetActionName. It keeps the returned text alive
  // after the call returns.
  std::vector<std::string>* actions;
};

// Adds nothing to AtkObjectClass; it exists so the type registrations have a class size.
struct KxAtkClass {
  AtkObjectClass parent_class;
};

// The bits combine into a mask from 0 to 7 that indexes gTypes. GObject interfaces belong to a
// type, so each combination needs its own registered type.
enum Iface : unsigned { kAction = 1, kText = 2, kWindow = 4 };

// Node's friend and the only code that reads or writes Node::peer_.
struct Peers {
  static AtkObject* Get(Node* node);
  // Never creates a wrapper. The events use it so that signals go only to nodes a client has
  // already seen.
  static AtkObject* Existing(Node* node) {
    return node ? static_cast<AtkObject*>(node->peer_) : nullptr;
  }
  static void Forget(Node* node);
};

namespace {

// The root handed to Start; GetRoot wraps it on first request.
Node* gApplication = nullptr;
// Set just before atk_bridge_adaptor_init and cleared by Stop or a failed init. Every event tests
// it before touching ATK.
bool gRunning = false;
// Registered by the first TypeFor call; every other wrapper type derives from it.
GType gBaseType = 0;
// One cached GType per interface mask, filled lazily by TypeFor.
GType gTypes[8] = {};
// The AtkObject class, kept so that Finalize can chain up.
gpointer gParentClass = nullptr;

// The reinterpret cast also works for AtkComponent*, AtkText* and the other interface pointers,
// because GObject interface pointers are the object itself.
Node* NodeOf(gpointer object) {
  return object ? reinterpret_cast<KxAtk*>(object)->node : nullptr;
}

// Creates the wrapper on demand, so a client walking the tree wraps each node it reaches.
AtkObject* PeerOrNull(Node* node) {
  return node ? Peers::Get(node) : nullptr;
}

// A defunct wrapper reports an all-zero rectangle.
RECT Extents(Node* node) {
  return node ? node->GetExtents() : RECT{0, 0, 0, 0};
}

// The top-left corner of the window a node lies in, for window-relative coordinates.
POINT WindowOrigin(Node* node) {
  // The node itself counts as the first step. A window measured window-relative therefore sits at
  // (0, 0), and a node with no window above it measures from the screen origin.
  for (Node* n = node; n; n = n->GetParent()) {
    const Role r = n->GetRole();
    if (r == Role::Frame || r == Role::Dialog || r == Role::Alert) {
      const RECT e = n->GetExtents();
      return POINT{e.left, e.top};
    }
  }
  return POINT{0, 0};
}

// The nodes are placed in logical units; AT-SPI counts screen pixels. On a scaled desktop
// both go through the grid the windows are drawn on, so that a logical rectangle becomes
// the pixels it covers and a pixel maps back to the logical pixel covering it.
gdi::ScaleGrid ScreenGrid() {
  // Without an active display backend, the default ScaleGrid is used.
  display::Backend* b = display::ActiveOrNull();
  return b ? b->ScreenScale() : gdi::ScaleGrid();
}

// Each edge is converted on its own, so a width in pixels is ToPixels(right) - ToPixels(left). Two
// rectangles that share an edge in logical units also share it in pixels.
RECT ToPixels(RECT r, gdi::ScaleGrid k) {
  return RECT{k.ToPixels(r.left), k.ToPixels(r.top), k.ToPixels(r.right), k.ToPixels(r.bottom)};
}

POINT ToPixels(POINT p, gdi::ScaleGrid k) {
  return POINT{k.ToPixels(p.x), k.ToPixels(p.y)};
}

// Screen coordinates, and any coordinate type not listed, measure from (0, 0). Parent-relative
// coordinates use the parent's top-left corner, or the screen when there is no parent.
POINT Origin(Node* node, AtkCoordType coords) {
  switch (coords) {
    case ATK_XY_WINDOW:
      return WindowOrigin(node);
    case ATK_XY_PARENT: {
      Node* parent = node ? node->GetParent() : nullptr;
      if (!parent) return POINT{0, 0};
      const RECT e = parent->GetExtents();
      return POINT{e.left, e.top};
    }
    default:
      return POINT{0, 0};
  }
}

// --- AtkObject -------------------------------------------------------------------------

const gchar* GetName(AtkObject* object) {
  // The text is rebuilt on every call, so renames show up at once. The pointer stays valid until
  // the next GetName on the same wrapper.
  auto* self = reinterpret_cast<KxAtk*>(object);
  if (!self->node) return nullptr;
  *self->name = kx::Utf16ToUtf8(self->node->GetName());
  return self->name->c_str();
}

const gchar* GetDescription(AtkObject* object) {
  auto* self = reinterpret_cast<KxAtk*>(object);
  if (!self->node) return nullptr;
  *self->description = kx::Utf16ToUtf8(self->node->GetDescription());
  return self->description->c_str();
}

// The parent's wrapper is created if needed. The application node has no parent and yields null.
AtkObject* GetParent(AtkObject* object) {
  Node* node = NodeOf(object);
  return node ? PeerOrNull(node->GetParent()) : nullptr;
}

// A negative count from the node is reported as 0.
gint GetNChildren(AtkObject* object) {
  Node* node = NodeOf(object);
  return node ? std::max(0, node->GetChildCount()) : 0;
}

// ref_child hands the caller a reference of its own, hence g_object_ref; the node keeps its own
// reference. An out-of-range index or a null child gives null.
AtkObject* RefChild(AtkObject* object, gint index) {
  Node* node = NodeOf(object);
  if (!node || index < 0 || index >= node->GetChildCount()) return nullptr;
  AtkObject* child = PeerOrNull(node->GetChild(index));
  return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint GetIndexInParent(AtkObject* object) {
  Node* node = NodeOf(object);
  return node ? node->IndexInParent() : -1;
}

// Role::Unknown and any unlisted role both map to ATK_ROLE_UNKNOWN.
AtkRole MapRole(Role role) {
  switch (role) {
    case Role::Application:
      return ATK_ROLE_APPLICATION;
    case Role::Frame:
      return ATK_ROLE_FRAME;
    case Role::Dialog:
      return ATK_ROLE_DIALOG;
    case Role::Alert:
      return ATK_ROLE_ALERT;
    case Role::Panel:
      return ATK_ROLE_PANEL;
    case Role::Label:
      return ATK_ROLE_LABEL;
    case Role::Link:
      return ATK_ROLE_LINK;
    case Role::Entry:
      return ATK_ROLE_ENTRY;
    case Role::PushButton:
      return ATK_ROLE_PUSH_BUTTON;
    case Role::ProgressBar:
      return ATK_ROLE_PROGRESS_BAR;
    default:
      return ATK_ROLE_UNKNOWN;
  }
}

// A defunct wrapper answers ATK_ROLE_INVALID rather than a stale role.
AtkRole GetRole(AtkObject* object) {
  Node* node = NodeOf(object);
  return node ? MapRole(node->GetRole()) : ATK_ROLE_INVALID;
}

// Builds a fresh set on every call, which the caller owns; a defunct wrapper gets one holding only
// DEFUNCT. kEnabled appears twice in the table, so kEnabled | kFocused yields ENABLED, SENSITIVE
// and FOCUSED.
AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  Node* node = NodeOf(object);
  if (!node) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  const States s = node->GetStates();
  static constexpr std::pair<State, AtkStateType> kMap[] = {
      {kEnabled, ATK_STATE_ENABLED},
      {kEnabled, ATK_STATE_SENSITIVE},
      {kVisible, ATK_STATE_VISIBLE},
      {kShowing, ATK_STATE_SHOWING},
      {kFocusable, ATK_STATE_FOCUSABLE},
      {kFocused, ATK_STATE_FOCUSED},
      {kEditable, ATK_STATE_EDITABLE},
      {kSingleLine, ATK_STATE_SINGLE_LINE},
      {kBusy, ATK_STATE_BUSY},
      {kActive, ATK_STATE_ACTIVE},
      {kModal, ATK_STATE_MODAL},
      {kIndeterminate, ATK_STATE_INDETERMINATE},
      {kSelectableText, ATK_STATE_SELECTABLE_TEXT},
      {kDefault, ATK_STATE_DEFAULT},
  };
  for (const auto& [ours, atk] : kMap)
    if (s & ours) atk_state_set_add_state(set, atk);
  return set;
}

// A defunct wrapper gets an empty set. The wrapper of a label target is created if the client has
// not seen it yet.
AtkRelationSet* RefRelationSet(AtkObject* object) {
  AtkRelationSet* set = atk_relation_set_new();
  Node* node = NodeOf(object);
  if (!node) return set;
  if (AtkObject* target = PeerOrNull(node->GetRelation(Relation::LabelledBy)))
    atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABELLED_BY, target);
  if (AtkObject* target = PeerOrNull(node->GetRelation(Relation::LabelFor)))
    atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABEL_FOR, target);
  return set;
}

// Runs inside each g_object_new. The node stays null until Peers::Get fills it in right after.
void InstanceInit(GTypeInstance* instance, gpointer) {
  auto* self = reinterpret_cast<KxAtk*>(instance);
  self->node = nullptr;
  self->name = new std::string;
  self->description = new std::string;
  self->actions = new std::vector<std::string>;
}

// Called when the last reference, the node's or the AT-SPI bridge's, is dropped. It frees the C++
// members, then chains to AtkObject.
void Finalize(GObject* object) {
  // The node holds a reference while it lives, so it is gone by now.
  auto* self = reinterpret_cast<KxAtk*>(object);
  delete self->name;
  delete self->description;
  delete self->actions;
  G_OBJECT_CLASS(gParentClass)->finalize(object);
}

// Runs only for the base type. The derived types are registered without a class_init and inherit
// these pointers through GObject's copy of the parent class.
void ClassInit(gpointer klass, gpointer) {
  gParentClass = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = Finalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_name = GetName;
  atk->get_description = GetDescription;
  atk->get_parent = GetParent;
  atk->get_n_children = GetNChildren;
  atk->ref_child = RefChild;
  atk->get_index_in_parent = GetIndexInParent;
  atk->get_role = GetRole;
  atk->ref_state_set = RefStateSet;
  atk->ref_relation_set = RefRelationSet;
}

// --- AtkComponent ----------------------------------------------------------------------

void GetComponentExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                         AtkCoordType coords) {
  // The node's rectangle and the origin are both converted to pixels before subtracting. For a
  // window at logical (100, 50) and a node at (110, 70), window-relative x is ToPixels(110) -
  // ToPixels(100). A defunct wrapper reports -1 for every value asked for.
  Node* node = NodeOf(component);
  const gdi::ScaleGrid k = ScreenGrid();
  const RECT e = ToPixels(Extents(node), k);
  const POINT o = ToPixels(Origin(node, coords), k);
  if (x) *x = node ? e.left - o.x : -1;
  if (y) *y = node ? e.top - o.y : -1;
  if (width) *width = node ? e.right - e.left : -1;
  if (height) *height = node ? e.bottom - e.top : -1;
}

// False for a defunct wrapper, and for nodes that keep Node's default.
gboolean GrabFocus(AtkComponent* component) {
  Node* node = NodeOf(component);
  return node && node->GrabFocus();
}

// Frames, dialogs and alerts are on the window layer and everything else on the widget layer; a
// defunct wrapper gets INVALID.
AtkLayer GetLayer(AtkComponent* component) {
  Node* node = NodeOf(component);
  if (!node) return ATK_LAYER_INVALID;
  const Role r = node->GetRole();
  return r == Role::Frame || r == Role::Dialog || r == Role::Alert ? ATK_LAYER_WINDOW
                                                                   : ATK_LAYER_WIDGET;
}

// Installed on the base type only, so every wrapper type has AtkComponent.
void ComponentInit(gpointer iface, gpointer) {
  auto* c = static_cast<AtkComponentIface*>(iface);
  c->get_extents = GetComponentExtents;
  c->grab_focus = GrabFocus;
  c->get_layer = GetLayer;
}

// --- AtkAction -------------------------------------------------------------------------

gint GetNActions(AtkAction* action) {
  Node* node = NodeOf(action);
  return node ? std::max(0, node->GetActionCount()) : 0;
}

// The index is range-checked before the node sees it; a defunct wrapper or a bad index returns
// FALSE.
gboolean DoAction(AtkAction* action, gint i) {
  Node* node = NodeOf(action);
  if (!node || i < 0 || i >= node->GetActionCount()) return FALSE;
  return node->DoAction(i);
}

// ATK does not free the returned name, so it is stored in the wrapper's slot for index i. The slot
// is refreshed from the node on each call.
const gchar* GetActionName(AtkAction* action, gint i) {
  auto* self = reinterpret_cast<KxAtk*>(action);
  Node* node = self->node;
  if (!node || i < 0 || i >= node->GetActionCount()) return nullptr;
  if (self->actions->size() <= size_t(i)) self->actions->resize(size_t(i) + 1);
  (*self->actions)[size_t(i)] = node->GetActionName(i);
  return (*self->actions)[size_t(i)].c_str();
}

// No separate description exists: the name is returned again.
const gchar* GetActionDescription(AtkAction* action, gint i) {
  return GetActionName(action, i);
}

// The localized name is the same text as the name.
void ActionInit(gpointer iface, gpointer) {
  auto* a = static_cast<AtkActionIface*>(iface);
  a->do_action = DoAction;
  a->get_n_actions = GetNActions;
  a->get_name = GetActionName;
  a->get_localized_name = GetActionName;
  a->get_description = GetActionDescription;
}

// --- AtkText ---------------------------------------------------------------------------

Text* TextOf(gpointer object) {
  Node* node = NodeOf(object);
  return node ? node->GetText() : nullptr;
}

// A negative end, or one past the text, means "to the end", and start is clamped. For "hello", (2,
// -1) gives "llo". An empty range gives an allocated "", while null means the node has no text.
gchar* GetTextRange(AtkText* atkText, gint start, gint end) {
  Text* t = TextOf(atkText);
  if (!t) return nullptr;
  const std::u16string s = t->Contents();
  const int n = CharCount(s);
  if (end < 0 || end > n) end = n;
  start = std::clamp(start, 0, n);
  if (start >= end) return g_strdup("");
  const int a = UnitIndex(s, start), b = UnitIndex(s, end);
  return Dup(s.substr(size_t(a), size_t(b - a)));
}

// Returns 0 for a missing text or an offset at or past the end.
gunichar GetCharacterAtOffset(AtkText* atkText, gint offset) {
  Text* t = TextOf(atkText);
  if (!t || offset < 0) return 0;
  const std::u16string s = t->Contents();
  if (offset >= CharCount(s)) return 0;
  size_t i = size_t(UnitIndex(s, offset));
  return gunichar(kx::NextCodePoint(s, i));
}

gint GetCharacterCount(AtkText* atkText) {
  Text* t = TextOf(atkText);
  return t ? CharCount(t->Contents()) : 0;
}

// The node's caret, counted in units, is converted to characters; -1 means there is no text.
gint GetCaretOffset(AtkText* atkText) {
  Text* t = TextOf(atkText);
  return t ? CharIndex(t->Contents(), t->CaretOffset()) : -1;
}

// An offset outside [0, count] is refused rather than clamped; count itself, the end of the text,
// is accepted.
gboolean SetCaretOffset(AtkText* atkText, gint offset) {
  Text* t = TextOf(atkText);
  if (!t) return FALSE;
  const std::u16string s = t->Contents();
  if (offset < 0 || offset > CharCount(s)) return FALSE;
  t->SetCaretOffset(UnitIndex(s, offset));
  return TRUE;
}

// A collapsed selection (start == end) counts as none, so the answer is only ever 0 or 1.
gint GetNSelections(AtkText* atkText) {
  Text* t = TextOf(atkText);
  if (!t) return 0;
  int a = 0, b = 0;
  t->Selection(&a, &b);
  return a != b ? 1 : 0;
}

// Only selection 0 exists. A backward selection is swapped. The substring is cut in units, while
// the offsets reported back are in characters.
gchar* GetSelection(AtkText* atkText, gint n, gint* start, gint* end) {
  *start = *end = 0;
  Text* t = TextOf(atkText);
  if (!t || n != 0) return nullptr;
  int a = 0, b = 0;
  t->Selection(&a, &b);
  if (a == b) return nullptr;
  if (a > b) std::swap(a, b);
  const std::u16string s = t->Contents();
  *start = CharIndex(s, a);
  *end = CharIndex(s, b);
  return Dup(s.substr(size_t(a), size_t(b - a)));
}

// Both ends must lie in [0, count]. They are converted to units and passed in the order given, so
// a backward pair reaches the node as it is.
gboolean SetSelection(AtkText* atkText, gint n, gint start, gint end) {
  Text* t = TextOf(atkText);
  if (!t || n != 0) return FALSE;
  const std::u16string s = t->Contents();
  const int count = CharCount(s);
  if (start < 0 || end < 0 || start > count || end > count) return FALSE;
  t->SetSelection(UnitIndex(s, start), UnitIndex(s, end));
  return TRUE;
}

// Fails while a selection exists and otherwise sets selection 0.
gboolean AddSelection(AtkText* atkText, gint start, gint end) {
  if (GetNSelections(atkText) > 0) return FALSE;  // one selection at most
  return SetSelection(atkText, 0, start, end);
}

// Removes the selection by collapsing it at the current caret.
gboolean RemoveSelection(AtkText* atkText, gint n) {
  Text* t = TextOf(atkText);
  if (!t || n != 0 || GetNSelections(atkText) == 0) return FALSE;
  const int caret = t->CaretOffset();
  t->SetSelection(caret, caret);
  return TRUE;
}

// An offset equal to the character count is accepted: UnitIndex then gives the text's length, the
// position after the last character.
void GetCharacterExtents(AtkText* atkText, gint offset, gint* x, gint* y, gint* width, gint* height,
                         AtkCoordType coords) {
  // No character there: an empty rectangle (ATK turns negative sizes around).
  *x = *y = *width = *height = 0;
  Text* t = TextOf(atkText);
  if (!t || offset < 0) return;
  const std::u16string s = t->Contents();
  if (offset > CharCount(s)) return;
  const gdi::ScaleGrid k = ScreenGrid();
  const RECT r = ToPixels(t->CharacterExtents(UnitIndex(s, offset)), k);
  const POINT o = ToPixels(Origin(NodeOf(atkText), coords), k);
  *x = r.left - o.x;
  *y = r.top - o.y;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

// The client's point, made absolute in pixels, is mapped back to logical units with ToUnits.
// Characters are then tested in order; the first one whose non-empty rectangle holds the point
// wins, and -1 means none does.
gint GetOffsetAtPoint(AtkText* atkText, gint x, gint y, AtkCoordType coords) {
  Text* t = TextOf(atkText);
  if (!t) return -1;
  // The point in screen pixels, then the logical pixel that covers it.
  const gdi::ScaleGrid k = ScreenGrid();
  const POINT o = ToPixels(Origin(NodeOf(atkText), coords), k);
  const POINT p{k.ToUnits(x + o.x), k.ToUnits(y + o.y)};
  const std::u16string s = t->Contents();
  for (int i = 0, u = 0; u < int(s.size()); ++i) {
    const RECT r = t->CharacterExtents(u);
    if (r.right > r.left && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
      return i;
    u = UnitIndex(s, i + 1);
  }
  return -1;
}

// Word breaks are these five units, including no-break space; every other unit belongs to a word.
bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0;
}

// The word around `offset` (characters): from the start of the word it is in to the start
// of the next one.
void WordAt(const std::u16string& s, int offset, int* start, int* end) {
  // Works in units. It backs up to just after the previous space, runs forward to the end of the
  // word, then through the spaces after it. For "ab  cd", offset 1 and offset 2 both give 0..4,
  // that is "ab  ".
  const int a = UnitIndex(s, offset);
  int b = a;
  while (b > 0 && !IsSpace(s[size_t(b - 1)]))
    --b;
  int e = a;
  while (e < int(s.size()) && !IsSpace(s[size_t(e)]))
    ++e;
  while (e < int(s.size()) && IsSpace(s[size_t(e)]))
    ++e;
  *start = CharIndex(s, b);
  *end = CharIndex(s, e);
}

// start and end are -1 until a result is known. An offset equal to the length is accepted; the
// character range there is n..n, so the text returned is "".
gchar* StringAt(AtkText* atkText, gint offset, bool character, bool word, gint* start, gint* end) {
  *start = *end = -1;
  Text* t = TextOf(atkText);
  if (!t) return nullptr;
  const std::u16string s = t->Contents();
  const int n = CharCount(s);
  if (offset < 0 || offset > n) return nullptr;
  if (character) {
    *start = offset;
    *end = std::min(offset + 1, n);
  } else if (word) {
    WordAt(s, offset, start, end);
  } else {  // one line: the whole text is the line, the sentence and the paragraph
    *start = 0;
    *end = n;
  }
  return GetTextRange(atkText, *start, *end);
}

// Sentence, line and paragraph granularities all fall to the whole-text branch.
gchar* GetStringAtOffset(AtkText* atkText, gint offset, AtkTextGranularity granularity, gint* start,
                         gint* end) {
  return StringAt(atkText, offset, granularity == ATK_TEXT_GRANULARITY_CHAR,
                  granularity == ATK_TEXT_GRANULARITY_WORD, start, end);
}

// Both word boundaries use the same start-of-word to start-of-next-word range, and the other
// non-character boundaries return the whole text.
gchar* GetTextAtOffset(AtkText* atkText, gint offset, AtkTextBoundary boundary, gint* start,
                       gint* end) {
  return StringAt(
      atkText, offset, boundary == ATK_TEXT_BOUNDARY_CHAR,
      boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END, start,
      end);
}

// Every text-bearing wrapper also gets AtkEditableText (see TypeFor), so the editing entry points
// test Editable on each call.
void TextInit(gpointer iface, gpointer) {
  auto* t = static_cast<AtkTextIface*>(iface);
  t->get_text = GetTextRange;
  t->get_character_at_offset = GetCharacterAtOffset;
  t->get_character_count = GetCharacterCount;
  t->get_caret_offset = GetCaretOffset;
  t->set_caret_offset = SetCaretOffset;
  t->get_n_selections = GetNSelections;
  t->get_selection = GetSelection;
  t->set_selection = SetSelection;
  t->add_selection = AddSelection;
  t->remove_selection = RemoveSelection;
  t->get_character_extents = GetCharacterExtents;
  t->get_offset_at_point = GetOffsetAtPoint;
  t->get_string_at_offset = GetStringAtOffset;
  t->get_text_at_offset = GetTextAtOffset;
}

// --- AtkEditableText -------------------------------------------------------------------

// UTF-8 from a client: invalid text is refused as a whole.
bool FromClient(const gchar* text, gint bytes, std::u16string* out) {
  // A negative `bytes` means the text ends at its NUL. Null or invalid UTF-8 is rejected before
  // any conversion.
  if (!text) return false;
  const gsize length = bytes < 0 ? std::strlen(text) : gsize(bytes);
  if (!g_utf8_validate(text, gssize(length), nullptr)) return false;
  *out = kx::Utf8ToUtf16(std::string(text, length));
  return true;
}

// Does nothing when the node is not editable or the text is invalid; the result of SetContents is
// not reported back.
void SetTextContents(AtkEditableText* editable, const gchar* text) {
  Text* t = TextOf(editable);
  std::u16string s;
  if (t && t->Editable() && FromClient(text, -1, &s)) t->SetContents(s);
}

// `position` is read and written in characters. It is clamped into the text and, only when Insert
// succeeds, moved past the new text: with "abc" and position 10, inserting "xy" happens at 3 and
// leaves position at 5.
void InsertText(AtkEditableText* editable, const gchar* text, gint bytes, gint* position) {
  Text* t = TextOf(editable);
  std::u16string s;
  if (!t || !t->Editable() || !position || !FromClient(text, bytes, &s)) return;
  const std::u16string current = t->Contents();
  const int at = std::clamp(*position, 0, CharCount(current));
  if (t->Insert(UnitIndex(current, at), s)) *position = at + CharCount(s);
}

// Same clamping as GetTextRange, including a negative end meaning the end of the text. An empty or
// backward range never reaches the node.
void DeleteText(AtkEditableText* editable, gint start, gint end) {
  Text* t = TextOf(editable);
  if (!t || !t->Editable()) return;
  const std::u16string s = t->Contents();
  const int n = CharCount(s);
  if (end < 0 || end > n) end = n;
  start = std::clamp(start, 0, n);
  if (start >= end) return;
  t->Delete(UnitIndex(s, start), UnitIndex(s, end));
}

void EditableInit(gpointer iface, gpointer) {
  auto* e = static_cast<AtkEditableTextIface*>(iface);
  e->set_text_contents = SetTextContents;
  e->insert_text = InsertText;
  e->delete_text = DeleteText;
}

// Adding the interface is what counts: it makes ATK_IS_WINDOW true and provides the activate and
// deactivate signals that NotifyWindowActivated emits.
void WindowInit(gpointer, gpointer) {}

// The base type, with AtkComponent, is registered once. Each mask then gets one derived type,
// registered the first time it is asked for and cached in gTypes. Mask 3, for example, becomes
// "KxAtkObject3" with action, text and editable text, and mask 0 is the base type itself.
GType TypeFor(unsigned ifaces) {
  if (!gBaseType) {
    gBaseType =
        g_type_register_static_simple(ATK_TYPE_OBJECT, "KxAtkObject", sizeof(KxAtkClass), ClassInit,
                                      sizeof(KxAtk), InstanceInit, GTypeFlags(0));
    static const GInterfaceInfo component{ComponentInit, nullptr, nullptr};
    g_type_add_interface_static(gBaseType, ATK_TYPE_COMPONENT, &component);
  }
  GType& type = gTypes[ifaces & 7];
  if (type) return type;
  if (ifaces == 0) return type = gBaseType;
  const std::string name = "KxAtkObject" + std::to_string(ifaces);
  type = g_type_register_static_simple(gBaseType, name.c_str(), sizeof(KxAtkClass), nullptr,
                                       sizeof(KxAtk), nullptr, GTypeFlags(0));
  if (ifaces & kAction) {
    static const GInterfaceInfo info{ActionInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_ACTION, &info);
  }
  if (ifaces & kText) {
    static const GInterfaceInfo text{TextInit, nullptr, nullptr};
    static const GInterfaceInfo editable{EditableInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_TEXT, &text);
    g_type_add_interface_static(type, ATK_TYPE_EDITABLE_TEXT, &editable);
  }
  if (ifaces & kWindow) {
    static const GInterfaceInfo info{WindowInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_WINDOW, &info);
  }
  return type;
}

}  // namespace

// The interfaces are chosen once, from the node's action count, text and role at creation. A node
// that gains text or actions later keeps its first type. g_object_new's single reference becomes
// the node's.
AtkObject* Peers::Get(Node* node) {
  if (node->peer_) return static_cast<AtkObject*>(node->peer_);
  unsigned ifaces = 0;
  if (node->GetActionCount() > 0) ifaces |= kAction;
  if (node->GetText()) ifaces |= kText;
  const Role role = node->GetRole();
  if (role == Role::Frame || role == Role::Dialog || role == Role::Alert) ifaces |= kWindow;
  auto* object = static_cast<AtkObject*>(g_object_new(TypeFor(ifaces), nullptr));
  reinterpret_cast<KxAtk*>(object)->node = node;
  // Sets the role field of the AtkObject directly, so it agrees with MapRole from the start.
  object->role = MapRole(role);
  node->peer_ = object;  // the node's reference
  return object;
}

// peer_ and the wrapper's node are cleared before the DEFUNCT notice and the unref. Any client
// call made from there on answers as defunct. The wrapper survives for as long as the AT-SPI
// bridge still holds a reference.
void Peers::Forget(Node* node) {
  if (!node->peer_) return;
  auto* object = static_cast<AtkObject*>(node->peer_);
  node->peer_ = nullptr;
  reinterpret_cast<KxAtk*>(object)->node = nullptr;
  if (gRunning) atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
  g_object_unref(object);
}

// Ensures no wrapper is left pointing at a node that no longer exists.
Node::~Node() {
  Peers::Forget(this);
}

// A linear search of the parent's children; -1 when there is no parent or the node is not among
// them.
int Node::IndexInParent() {
  Node* parent = GetParent();
  if (!parent) return -1;
  const int n = parent->GetChildCount();
  for (int i = 0; i < n; ++i)
    if (parent->GetChild(i) == this) return i;
  return -1;
}

// ---------------------------------------------------------------------------------------
// ATK's utility class: the root, the toolkit's name, and global event listeners (signal
// emission hooks on our wrappers' signals).

namespace {

// Removing an emission hook needs both the signal id and the hook id, so both are kept per
// listener.
struct Listener {
  guint signal;
  gulong hook;
};
std::map<guint, Listener>& Listeners() {
  static std::map<guint, Listener> listeners;
  return listeners;
}

// Three parts name a GType by its registered name plus a signal, such as
// "X:AtkText:text-caret-moved". Returns 0 when the type or signal is unknown, otherwise an id
// counting up from 1. The hook runs on that signal's emissions from every instance of the type.
guint AddGlobalEventListener(GSignalEmissionHook hook, const gchar* eventType) {
  // "Toolkit:AtkType:signal", or the older "window:signal" for AtkWindow's signals.
  gchar** parts = g_strsplit(eventType, ":", 3);
  const guint count = g_strv_length(parts);
  GType type = 0;
  const gchar* signal = nullptr;
  if (count == 3) {
    type = g_type_from_name(parts[1]);
    signal = parts[2];
  } else if (count == 2 && std::strcmp(parts[0], "window") == 0) {
    type = ATK_TYPE_WINDOW;
    signal = parts[1];
  }
  guint id = 0;
  if (type) {
    const guint signalId = g_signal_lookup(signal, type);
    if (signalId) {
      static guint next = 0;
      id = ++next;
      Listeners()[id] =
          Listener{signalId, g_signal_add_emission_hook(signalId, 0, hook, nullptr, nullptr)};
    }
  }
  g_strfreev(parts);
  return id;
}

void RemoveGlobalEventListener(guint id) {
  auto it = Listeners().find(id);
  if (it == Listeners().end()) return;
  g_signal_remove_emission_hook(it->second.signal, it->second.hook);
  Listeners().erase(it);
}

// Returning 0 registers nothing, so no key snooper is ever called.
guint AddKeyEventListener(AtkKeySnoopFunc, gpointer) {
  return 0;  // keys are not offered to clients before the program sees them
}

void RemoveKeyEventListener(guint) {}

// Wraps the application node on its first request.
AtkObject* GetRoot() {
  return gApplication ? Peers::Get(gApplication) : nullptr;
}

const gchar* ToolkitName() {
  return "Kestrix";
}

const gchar* ToolkitVersion() {
  return "1.0";
}

// GLib's default main context, run from the display's wait. A dispatch never runs the
// context again from inside (a handler that waits in a message loop leaves the context
// to its caller).
class GLibSource : public kx::display::LoopSource {
 public:
  // Returns nothing while a dispatch is running, so the context is never re-entered. When the
  // context needs more descriptors than the buffer holds, the buffer grows and the query is
  // repeated. The smaller timeout wins: if the loop would wait 500 ms and GLib wants 100, the wait
  // becomes 100, and an endless (-1) wait also becomes 100.
  int Prepare(pollfd* fds, int max, int* timeoutMs) override {
    if (dispatching_ || !context_) return 0;
    g_main_context_prepare(context_, &priority_);
    int timeout = -1;
    int n = g_main_context_query(context_, priority_, &timeout, polls_.data(), gint(polls_.size()));
    if (n > int(polls_.size())) {
      polls_.resize(size_t(n));
      n = g_main_context_query(context_, priority_, &timeout, polls_.data(), gint(polls_.size()));
    }
    count_ = n;
    prepared_ = true;
    if (timeout >= 0 && (*timeoutMs < 0 || timeout < *timeoutMs)) *timeoutMs = timeout;
    const int given = std::min(n, max);
    for (int i = 0; i < given; ++i)
      fds[i] = pollfd{polls_[size_t(i)].fd, short(polls_[size_t(i)].events), 0};
    // Descriptors beyond `max` are not watched: the context then runs at once.
    if (n > max) *timeoutMs = 0;
    return given;
  }

  // Only a Dispatch that follows a Prepare does anything. The descriptors are expected back in the
  // order Prepare gave them, and those beyond `count` get no events.
  void Dispatch(pollfd* fds, int count) override {
    if (!prepared_) return;
    prepared_ = false;
    for (int i = 0; i < count_; ++i)
      polls_[size_t(i)].revents = i < count ? gushort(fds[i].revents) : 0;
    if (g_main_context_check(context_, priority_, polls_.data(), count_)) {
      dispatching_ = true;
      g_main_context_dispatch(context_);
      dispatching_ = false;
    }
  }

  // The default context must be owned by this thread before it can be prepared or dispatched.
  // Acquiring fails when another thread owns it.
  bool Acquire() {
    context_ = g_main_context_default();
    return g_main_context_acquire(context_);
  }

 private:
  GMainContext* context_ = nullptr;
  // Starts with room for 16 descriptors and grows in Prepare when GLib asks for more.
  std::vector<GPollFD> polls_ = std::vector<GPollFD>(16);
  gint priority_ = 0;
  // The number of entries in polls_ that the last query filled in.
  int count_ = 0;
  // Pairs each Prepare with at most one Dispatch.
  bool prepared_ = false;
  bool dispatching_ = false;
};

GLibSource& Source() {
  static GLibSource source;
  return source;
}

// Only the exact value "1" switches the bridge off. Otherwise one of the two bus addresses must be
// set and non-empty.
bool Wanted() {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (off && std::strcmp(off, "1") == 0) return false;
  // Without a bus to find the accessibility bus through, trying would only cost time
  // (or start a session bus of its own).
  const char* a11y = std::getenv("AT_SPI_BUS_ADDRESS");
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return (a11y && *a11y) || (session && *session);
}

}  // namespace

// A second call while running returns true. The utility class is filled in before
// atk_bridge_adaptor_init, which asks it for the root and adds its listeners. g_type_class_ref
// keeps that class, and so these pointers, alive.
bool Start(Node* application) {
  if (gRunning) return true;
  if (!application || !Wanted()) return false;
  if (!Source().Acquire()) return false;
  gApplication = application;
  auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
  util->add_global_event_listener = AddGlobalEventListener;
  util->remove_global_event_listener = RemoveGlobalEventListener;
  util->add_key_event_listener = AddKeyEventListener;
  util->remove_key_event_listener = RemoveKeyEventListener;
  util->get_root = GetRoot;
  util->get_toolkit_name = ToolkitName;
  util->get_toolkit_version = ToolkitVersion;
  // Events go out as soon as the bridge listens.
  gRunning = true;
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    gRunning = false;
    gApplication = nullptr;
    return false;
  }
  // GLib's context is only driven from the display's wait once the bridge is up.
  kx::display::SetLoopSource(&Source());
  // No clean-up at exit: the process's end closes the connection, and the bridge's own
  // clean-up would run after parts of the program it calls back into are gone.
  return true;
}

// The loop source is detached and gRunning cleared before cleanup. The context is no longer driven
// from the wait, and wrappers forgotten afterwards send no DEFUNCT notice.
void Stop() {
  if (!gRunning) return;
  kx::display::SetLoopSource(nullptr);
  gRunning = false;
  atk_bridge_adaptor_cleanup();
  gApplication = nullptr;
}

bool Running() {
  return gRunning;
}

// ---------------------------------------------------------------------------------------
// Events

namespace {
// Called for every event, before and independently of the bridge.
EventObserver gObserver = nullptr;

void Observe(const char* event, Node* node, int offset = 0, const std::u16string& text = {},
             bool on = true) {
  if (gObserver) gObserver(event, node, offset, text, on);
}

// Six states have their own names; the rest, such as kModal, are all reported as "state:other".
const char* StateName(State state) {
  switch (state) {
    case kEnabled:
      return "state:enabled";
    case kVisible:
      return "state:visible";
    case kShowing:
      return "state:showing";
    case kFocused:
      return "state:focused";
    case kBusy:
      return "state:busy";
    case kActive:
      return "state:active";
    default:
      return "state:other";
  }
}
}  // namespace

bool Listening() {
  return gRunning || gObserver != nullptr;
}

void SetEventObserverForTesting(EventObserver observer) {
  gObserver = observer;
}

// Creates the wrapper whether or not the bridge runs.
void* PeerForTesting(Node* node) {
  return node ? Peers::Get(node) : nullptr;
}

// Peers::Get creates the wrapper if needed, which is how focus makes a node known. The deprecated
// focus tracker and the FOCUSED state change are both sent.
void NotifyFocus(Node* node) {
  Observe("focus", node);
  if (!gRunning || !node) return;
  AtkObject* object = Peers::Get(node);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  atk_focus_tracker_notify(object);
  G_GNUC_END_IGNORE_DEPRECATIONS
  atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
}

// Only the eight states in the table send an ATK signal; kModal, for example, reaches only the
// observer. kEnabled also sends SENSITIVE, as RefStateSet reports both.
void NotifyStateChanged(Node* node, State state, bool on) {
  Observe(StateName(state), node, 0, {}, on);
  AtkObject* object = gRunning ? Peers::Existing(node) : nullptr;
  if (!object) return;
  static constexpr std::pair<State, AtkStateType> kMap[] = {
      {kEnabled, ATK_STATE_ENABLED},   {kVisible, ATK_STATE_VISIBLE},
      {kShowing, ATK_STATE_SHOWING},   {kFocused, ATK_STATE_FOCUSED},
      {kEditable, ATK_STATE_EDITABLE}, {kBusy, ATK_STATE_BUSY},
      {kActive, ATK_STATE_ACTIVE},     {kIndeterminate, ATK_STATE_INDETERMINATE},
  };
  for (const auto& [ours, atk] : kMap)
    if (ours == state) atk_object_notify_state_change(object, atk, on);
  if (state == kEnabled) atk_object_notify_state_change(object, ATK_STATE_SENSITIVE, on);
}

void NotifyNameChanged(Node* node) {
  Observe("name", node);
  AtkObject* object = gRunning ? Peers::Existing(node) : nullptr;
  // Signals a change of the AtkObject "accessible-name" property.
  if (object) g_object_notify(G_OBJECT(object), "accessible-name");
}

// The child's wrapper is created so the signal can carry it. Its index comes from IndexInParent,
// which works because the child is already in place.
void NotifyChildAdded(Node* parent, Node* child) {
  Observe("child-added", parent);
  AtkObject* object = gRunning ? Peers::Existing(parent) : nullptr;
  if (!object || !child) return;
  g_signal_emit_by_name(object, "children-changed::add", child->IndexInParent(), Peers::Get(child));
}

// The index is -1 because the child is already gone. A child that never had a wrapper produces no
// signal.
void NotifyChildRemoved(Node* parent, Node* child) {
  Observe("child-removed", parent);
  AtkObject* object = gRunning ? Peers::Existing(parent) : nullptr;
  AtkObject* gone = Peers::Existing(child);
  if (!object || !gone) return;
  g_signal_emit_by_name(object, "children-changed::remove", -1, gone);
}

// The offset is converted against the contents after the insertion; the text before the offset is
// unchanged, so the count agrees. The wrapper must have AtkText, which it lacks if the node had no
// text when it was wrapped.
void NotifyTextInserted(Node* node, int offset, const std::u16string& text) {
  Observe("text-insert", node, offset, text);
  AtkObject* object = gRunning ? Peers::Existing(node) : nullptr;
  Text* t = node ? node->GetText() : nullptr;
  if (!object || !t || !ATK_IS_TEXT(object) || text.empty()) return;
  const int at = CharIndex(t->Contents(), offset);
  g_signal_emit_by_name(object, "text-insert", at, CharCount(text), kx::Utf16ToUtf8(text).c_str());
}

// Converted against the contents after the removal, where the text before the offset is unchanged.
void NotifyTextRemoved(Node* node, int offset, const std::u16string& text) {
  Observe("text-remove", node, offset, text);
  AtkObject* object = gRunning ? Peers::Existing(node) : nullptr;
  Text* t = node ? node->GetText() : nullptr;
  if (!object || !t || !ATK_IS_TEXT(object) || text.empty()) return;
  const int at = CharIndex(t->Contents(), offset);
  g_signal_emit_by_name(object, "text-remove", at, CharCount(text), kx::Utf16ToUtf8(text).c_str());
}

void NotifyCaretMoved(Node* node, int offset) {
  Observe("caret", node, offset);
  AtkObject* object = gRunning ? Peers::Existing(node) : nullptr;
  Text* t = node ? node->GetText() : nullptr;
  if (!object || !t || !ATK_IS_TEXT(object)) return;
  g_signal_emit_by_name(object, "text-caret-moved", CharIndex(t->Contents(), offset));
}

void NotifySelectionChanged(Node* node) {
  Observe("selection", node);
  AtkObject* object = gRunning ? Peers::Existing(node) : nullptr;
  if (object && ATK_IS_TEXT(object)) g_signal_emit_by_name(object, "text-selection-changed");
}

// Creates the wrapper if needed. ACTIVE goes to every wrapper, and the activate or deactivate
// signal only to window types.
void NotifyWindowActivated(Node* node, bool active) {
  Observe("window-activate", node, 0, {}, active);
  if (!gRunning || !node) return;
  AtkObject* object = Peers::Get(node);
  atk_object_notify_state_change(object, ATK_STATE_ACTIVE, active);
  if (ATK_IS_WINDOW(object)) g_signal_emit_by_name(object, active ? "activate" : "deactivate");
}

// Calling it again, or later letting ~Node run, is harmless: Forget returns at once when peer_ is
// already null.
void NodeDestroyed(Node* node) {
  if (node) Peers::Forget(node);
}

}  // namespace kx::a11y
