/*
 * Implements runtime class records and the component ownership tree. Each StaticClass builds its
 * TClassInfo once, chained to its parent class's record. ClassName and InheritsFrom read that
 * record through the virtual ClassInfo. An owner keeps its components in a vector plus a
 * lower-cased name map, and Adopt and Release keep the list, the map, the child's owner_ and the
 * insertion listener count in step. Removal news flows through Notification, which drops
 * free-notification pairs and fans out to owned components. A destructor notifies its peers,
 * deletes its owned components, then leaves its own owner.
 */
#include "framework/core/Classes.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "framework/core/TypInfo.h"

namespace kx {
// Unequal lengths are never equal; otherwise bytes are compared after std::tolower, cast to
// unsigned char so bytes above 127 are valid input, e.g. "OnClick" matches "onclick".
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}
}  // namespace kx

// ---------------------------------------------------------------------------------------
TObject::~TObject() = default;

const TClassInfo* TObject::StaticClass() {
  // Built on the first call only; a null parent makes TObject the root of every chain that
  // InheritsFrom walks.
  static const TClassInfo* info = TClassBuilder<TObject>("TObject", nullptr).Build();
  return info;
}
const TClassInfo* TObject::ClassInfo() const {
  return StaticClass();
}

std::string TObject::ClassName() const {
  // ClassInfo is virtual, so a TComponent reached through a TObject pointer still reports
  // "TComponent".
  return ClassInfo()->Name();
}

bool TObject::InheritsFrom(const TClassInfo* cls) const {
  return ClassInfo()->InheritsFrom(cls);
}

// ---------------------------------------------------------------------------------------
const TClassInfo* TPersistent::StaticClass() {
  // Calling TObject::StaticClass in the initializer makes the parent record exist before this one
  // is built.
  static const TClassInfo* info =
      TClassBuilder<TPersistent>("TPersistent", TObject::StaticClass()).Build();
  return info;
}
const TClassInfo* TPersistent::ClassInfo() const {
  return StaticClass();
}

void TPersistent::Assign(const TPersistent* src) {
  // Null or self-assignment does nothing; otherwise the source decides through its own AssignTo.
  if (src && src != this) src->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent*) const {}

// ---------------------------------------------------------------------------------------
const TClassInfo* TComponent::StaticClass() {
  // Tag is published with a getter and a setter lambda and a default of 0.
  static const TClassInfo* info =
      TClassBuilder<TComponent>("TComponent", TPersistent::StaticClass())
          .Integer(
              "Tag", [](const TComponent& c) { return c.Tag; },
              [](TComponent& c, int v) { c.Tag = v; }, 0)
          .Build();
  return info;
}
const TClassInfo* TComponent::ClassInfo() const {
  return StaticClass();
}

TComponent::TComponent(TComponent* owner) {
  // A newly built component has an empty name and no owner of its own, so neither the name check
  // nor the cycle check in InsertComponent can refuse it.
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Set before any notification so overrides reached from here can check IsDestroying.
  Destroying();
  // Peers first: each hears of the removal once and forgets the pair.
  while (!freeNotifies_.empty()) {
    // Popped before the peer is told: the peer's Notification calls RemoveFreeNotification(this),
    // which then finds nothing left on this side, and the loop always shrinks.
    TComponent* peer = freeNotifies_.back();
    freeNotifies_.pop_back();
    peer->RemoveNotify(this);
    peer->Notification(this, opRemove);
  }
  // Owned components go before this one leaves its owner; their deletion sends no opRemove to this
  // component's Notification.
  DestroyComponents();
  // The owner and its other components hear opRemove for this one here.
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroying() {
  state_ |= csDestroying;
}

bool TComponent::IsValidIdent(std::string_view name) {
  // Examples: "_a1" and "Edit2" pass, "1a" and "a-b" fail; the loop rechecks the first character
  // harmlessly.
  if (name.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(name[0])) return false;
  for (char c : name)
    if (!alpha(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

bool TComponent::SetName(std::string name) {
  // Renaming "Button1" to "button1" passes the unique check because FindComponent finds this same
  // component, and the index is rebuilt with the new spelling.
  if (name == name_) return true;
  if (!name.empty() && !IsValidIdent(name)) return false;
  if (!name.empty() && owner_) {
    TComponent* other = owner_->FindComponent(name);
    if (other && other != this) return false;
  }
  // The old key must leave the owner's map before name_ changes, because UnindexName derives the
  // key from name_.
  if (owner_) owner_->UnindexName(this);
  name_ = std::move(name);
  if (owner_) owner_->IndexName(this);
  return true;
}

TComponent* TComponent::Components(int index) const {
  // After this check the size_t cast cannot wrap.
  if (index < 0 || index >= ComponentCount()) return nullptr;
  return components_[size_t(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  auto& list = owner_->components_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : int(it - list.begin());
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  // Keys are lower-cased, so any spelling of a name finds the same entry.
  auto it = names_.find(NameKey(name));
  return it == names_.end() ? nullptr : it->second;
}

std::string TComponent::NameKey(std::string_view name) {
  std::string key(name);
  for (char& ch : key)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return key;
}

void TComponent::IndexName(TComponent* c) {
  // Unnamed components are not indexed, so any number of them can share an owner; emplace leaves
  // an existing entry for the key in place.
  if (!c->name_.empty()) names_.emplace(NameKey(c->name_), c);
}

void TComponent::UnindexName(TComponent* c) {
  if (c->name_.empty()) return;
  auto it = names_.find(NameKey(c->name_));
  // Erases only an entry that points at c, so another component indexed under the same key keeps
  // its entry.
  if (it != names_.end() && it->second == c) names_.erase(it);
}

// The list, the name index and the listener count change together.
void TComponent::Adopt(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
  IndexName(c);
  // The owner counts owned listeners so that Notification can skip the opInsert fan-out when none
  // exist.
  if (c->hearsInsertions_) ++insertionListeners_;
}

// Leaves components_ alone; callers erase or pop the pointer themselves.
void TComponent::Release(TComponent* c) {
  UnindexName(c);
  if (c->hearsInsertions_) --insertionListeners_;
  c->owner_ = nullptr;
}

bool TComponent::InsertComponent(TComponent* c) {
  if (!c) return false;
  // Walks up from this component; with A owning B, B->InsertComponent(A) meets A and is refused,
  // so ownership never forms a cycle.
  for (const TComponent* o = this; o; o = o->owner_)
    if (o == c) return false;
  // Already owned here: success with no notification.
  if (c->owner_ == this) return true;
  // Checked before detaching from the old owner, so a refused move leaves c where it was.
  if (!c->name_.empty() && FindComponent(c->name_)) return false;
  if (c->owner_) c->owner_->RemoveComponent(c);
  Adopt(c);
  // Sent after Adopt, so listeners already find c in the list.
  Notification(c, opInsert);
  return true;
}

void TComponent::RemoveComponent(TComponent* c) {
  if (!c || c->owner_ != this) return;
  // Sent while c is still listed and owned; the fan-out skips c itself.
  Notification(c, opRemove);
  // Usually the newest component goes first: search from the end.
  auto it = std::find(components_.rbegin(), components_.rend(), c);
  // std::next(it).base() turns the reverse iterator into a forward one at the same element.
  if (it != components_.rend()) components_.erase(std::next(it).base());
  Release(c);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // Detached first, so its destructor does not come back to this list.
    components_.pop_back();
    Release(c);
    delete c;
  }
}

void TComponent::HearSiblingInsertions() {
  // Idempotent, so the owner's count is never raised twice for one component.
  if (hearsInsertions_) return;
  hearsInsertions_ = true;
  // A later owner counts this flag in Adopt.
  if (owner_) ++owner_->insertionListeners_;
}

void TComponent::FreeNotification(TComponent* other) {
  // Pairs are kept on both sides, each at most once.
  if (!other || other == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end())
    freeNotifies_.push_back(other);
  if (std::find(other->freeNotifies_.begin(), other->freeNotifies_.end(), this) ==
      other->freeNotifies_.end())
    other->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other) {
  if (!other) return;
  RemoveNotify(other);
  other->RemoveNotify(this);
}

void TComponent::RemoveNotify(TComponent* other) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), other);
  if (it != freeNotifies_.end()) freeNotifies_.erase(it);
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // The pair is dropped on both sides before the fan-out, so the dying component no longer appears
  // in any peer's list.
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Without owned listeners an insertion goes no further than this component.
  if (operation == opInsert && insertionListeners_ == 0) return;
  // Owned components may come and go while they hear the news: walk by index, from the end.
  for (size_t i = components_.size(); i > 0; --i) {
    // A handler may delete components: with 5 listed, if the handler at i=5 removes two, i=4 now
    // exceeds the size of 3 and is skipped.
    if (i > components_.size()) continue;
    TComponent* c = components_[i - 1];
    // The subject never hears of itself; removals reach every owned component and, through their
    // base Notification, their own components too.
    if (c != component && (operation == opRemove || c->hearsInsertions_))
      c->Notification(component, operation);
  }
}

void TComponent::Loaded() {
  // Clears only csLoading; other flags stay.
  state_ &= ~csLoading;
}

void TComponent::SetParentComponent(TComponent*) {}
TComponent* TComponent::GetParentComponent() const {
  return nullptr;
}
bool TComponent::HasParent() const {
  return false;
}

void TComponent::RegisterMethod(const std::string& name, std::any boundEvent) {
  // Case-insensitive; registering an existing name replaces its event but keeps the stored
  // spelling and position.
  for (auto& m : methods_) {
    if (kx::SameText(m.first, name)) {
      m.second = std::move(boundEvent);
      return;
    }
  }
  methods_.emplace_back(name, std::move(boundEvent));
}

const std::any* TComponent::FindMethod(const std::string& name) const {
  // The pointer refers into methods_ and may dangle after a later RegisterMethod appends.
  for (const auto& m : methods_)
    if (kx::SameText(m.first, name)) return &m.second;
  return nullptr;
}
