/*
 * Exercises TComponent's ownership tree, naming, notifications, loading state, method table and
 * class registry through small test components. Owners delete what they own and drop components
 * deleted before them, while names are identifiers kept unique per owner regardless of case and
 * indexed for FindComponent through renames, moves and deletions. Free notification links two
 * components across owners so each hears once of the other's removal; siblings always hear of
 * removals, and of insertions only when they asked. TListener records each notification it
 * receives, and TRude skips the base call to show a removal still arrives once. Registered classes
 * are found by name with their inherited properties, whose setters refuse values outside the
 * property's type.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestClasses.h"

namespace {

// Records the notifications it hears.
class TListener : public TComponent {
 public:
  using TComponent::TComponent;
  // The base call comes first, so whatever the base class does on a notification still happens;
  // the pair is then appended, keeping the order of arrival.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    heard.emplace_back(c, op);
  }
  // Counting rather than finding lets tests check that a removal was heard exactly once.
  int Removals(TComponent* c) const {
    int n = 0;
    for (auto& [who, op] : heard)
      n += who == c && op == opRemove;
    return n;
  }
  std::vector<std::pair<TComponent*, TOperation>> heard;
};

// Overrides Notification without calling the base.
class TRude : public TComponent {
 public:
  using TComponent::TComponent;
  void Notification(TComponent*, TOperation) override { ++calls; }
  int calls = 0;
};

}  // namespace

TEST(Ownership, OwnerDeletesItsComponents) {
  // liveCount is shared by every test, so the check compares against the count taken here.
  const int before = TTestControl::liveCount;
  auto* root = new TComponent(nullptr);
  auto* a = new TTestControl(root);
  // Deleting root deletes a, which deletes this one in turn, so both count down.
  new TTestControl(a);  // owned by a component that is itself owned
  EXPECT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(a->Owner(), root);
  EXPECT_EQ(TTestControl::liveCount, before + 2);
  delete root;
  EXPECT_EQ(TTestControl::liveCount, before);
}

TEST(Ownership, DeletingAComponentRemovesItFromItsOwner) {
  TComponent root(nullptr);
  auto* a = new TTestControl(&root);
  auto* b = new TTestControl(&root);
  delete a;
  ASSERT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(root.Components(0), b);
  EXPECT_EQ(b->ComponentIndex(), 0);
  // Indexes close up after a deletion, and an index out of range gives null.
  EXPECT_EQ(root.Components(5), nullptr);
}

TEST(Ownership, NamesAreIdentifiersUniqueAmongSiblings) {
  TComponent root(nullptr);
  auto* a = new TTestControl(&root);
  auto* b = new TTestControl(&root);
  EXPECT_TRUE(a->SetName("Button1"));
  // A refused name leaves the old one, here empty, in place.
  EXPECT_FALSE(b->SetName("button1"));  // taken, regardless of case
  EXPECT_TRUE(b->Name().empty());
  // Names must be identifiers: no leading digit, blank or hyphen, and bytes outside ASCII are
  // refused too.
  for (const char* bad : {"1abc", "a b", "a-b", "\xC3\xA4"})
    EXPECT_FALSE(b->SetName(bad)) << bad;
  EXPECT_TRUE(b->SetName("_Edit_2"));
  EXPECT_EQ(root.FindComponent("BUTTON1"), a);
  EXPECT_EQ(root.FindComponent("_edit_2"), b);
  EXPECT_EQ(root.FindComponent(""), nullptr);
  // An empty name takes the component out of the name index, and the empty name itself is never
  // found.
  EXPECT_TRUE(a->SetName(""));
  EXPECT_EQ(root.FindComponent("Button1"), nullptr);
}

TEST(Ownership, InsertComponentMovesBetweenOwnersAndRefusesCycles) {
  TComponent first(nullptr), second(nullptr);
  auto* c = new TTestControl(&first);
  c->SetName("C");
  auto* taken = new TTestControl(&second);
  taken->SetName("C");
  // A refused move leaves the component with its first owner.
  EXPECT_FALSE(second.InsertComponent(c));  // name taken there
  EXPECT_EQ(c->Owner(), &first);
  taken->SetName("D");
  EXPECT_TRUE(second.InsertComponent(c));
  EXPECT_EQ(c->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  // A component can own neither its own owner nor itself, either of which would make a cycle.
  EXPECT_FALSE(c->InsertComponent(&second));  // its own owner
  EXPECT_FALSE(c->InsertComponent(c));
}

TEST(FreeNotification, ReferenceIsClearedWhenTheTargetGoes) {
  TComponent a(nullptr), b(nullptr);  // different owners: only free notification links them
  auto* user = new TTestControl(&a);
  auto* target = new TTestControl(&b);
  user->SetBuddy(target);
  // Deleting the target must set user's Buddy to null, so it never points at freed memory.
  delete target;
  EXPECT_EQ(user->Buddy(), nullptr);
}

TEST(FreeNotification, ReferrerGoingFirstLeavesNothingBehind) {
  TListener target(nullptr);
  auto* user = new TTestControl(nullptr);
  target.FreeNotification(user);
  TComponent* gone = user;
  // The link works both ways: the target hears exactly one removal of user when user goes first.
  delete user;
  EXPECT_EQ(target.Removals(gone), 1);
  // The target's own destruction at the end of the scope must not reach the deleted user
  // (the sanitizer build checks it).
}

TEST(FreeNotification, EachPeerHearsOnce) {
  auto* target = new TComponent(nullptr);
  TListener l1(nullptr), l2(nullptr);
  target->FreeNotification(&l1);
  // Asking twice stores one link, and l2 undoes its link before the delete.
  target->FreeNotification(&l1);  // asked twice, told once
  target->FreeNotification(&l2);
  l2.RemoveFreeNotification(target);
  delete target;
  EXPECT_EQ(l1.Removals(target), 1);
  EXPECT_EQ(l2.Removals(target), 0);
}

TEST(FreeNotification, OverrideWithoutBaseCallCannotLoop) {
  auto* target = new TComponent(nullptr);
  TRude rude(nullptr);
  target->FreeNotification(&rude);
  // TRude never calls the base, yet the deletion reaches it exactly once and ends.
  delete target;
  EXPECT_EQ(rude.calls, 1);
}

TEST(Notification, SiblingsHearOfARemovalAlwaysAndOfAnInsertionWhenTheyAsked) {
  TComponent root(nullptr);
  auto* listener = new TListener(&root);
  auto* quiet = new TListener(&root);
  // Only components that asked hear a sibling's insertion; all siblings hear its removal.
  listener->HearSiblingInsertions();
  auto* c = new TTestControl(&root);
  const std::pair<TComponent*, TOperation> inserted(c, opInsert);
  ASSERT_FALSE(listener->heard.empty());
  EXPECT_EQ(listener->heard.back(), inserted);
  EXPECT_TRUE(std::find(quiet->heard.begin(), quiet->heard.end(), inserted) == quiet->heard.end());
  delete c;
  EXPECT_EQ(listener->Removals(c), 1);
  EXPECT_EQ(quiet->Removals(c), 1);

  // The wish moves with the component: under a new owner it hears that owner's insertions,
  // and the old owner no longer passes them on.
  TComponent other(nullptr);
  // Moving listener to other keeps its wish: of the two insertions that follow, it hears only d
  // under its new owner.
  other.InsertComponent(listener);
  listener->heard.clear();
  auto* d = new TTestControl(&other);
  new TTestControl(&root);
  ASSERT_EQ(listener->heard.size(), 1u);
  EXPECT_EQ(listener->heard.back(), std::make_pair(static_cast<TComponent*>(d), opInsert));
}

TEST(Naming, TheNameIndexFollowsRenamesMovesAndDeletions) {
  TComponent root(nullptr), other(nullptr);
  auto* a = new TTestControl(&root);
  ASSERT_TRUE(a->SetName("Alpha"));
  EXPECT_EQ(root.FindComponent("ALPHA"), a);
  ASSERT_TRUE(a->SetName("Beta"));
  EXPECT_EQ(root.FindComponent("alpha"), nullptr);
  EXPECT_EQ(root.FindComponent("beta"), a);
  auto* b = new TTestControl(&root);
  EXPECT_FALSE(b->SetName("BETA"));
  // The rename freed "Alpha" at once.
  EXPECT_TRUE(b->SetName("Alpha"));  // free again since the rename
  other.InsertComponent(a);
  EXPECT_EQ(root.FindComponent("Beta"), nullptr);
  EXPECT_EQ(other.FindComponent("Beta"), a);
  EXPECT_TRUE(b->SetName("Beta"));
  // After the move, "Beta" in root belongs to b, so a cannot come back until b is deleted.
  EXPECT_FALSE(root.InsertComponent(a)) << "its name is taken in root now";
  delete b;
  EXPECT_EQ(root.FindComponent("Beta"), nullptr);
  EXPECT_TRUE(root.InsertComponent(a));
  EXPECT_TRUE(a->SetName(""));
  EXPECT_EQ(root.FindComponent("Beta"), nullptr);
  EXPECT_EQ(root.FindComponent(""), nullptr);
}

TEST(Loading, LoadedClearsTheLoadingState) {
  TComponent c(nullptr);
  c.SetComponentState(csLoading | csReading);
  EXPECT_TRUE(c.IsLoading());
  // Loaded clears csLoading, so IsLoading turns false.
  c.Loaded();
  EXPECT_FALSE(c.IsLoading());
}

TEST(MethodTable, FindsBoundEventsByNameRegardlessOfCase) {
  TTestRoot root(nullptr);
  // Lookup ignores case; the result points at a std::any, and the pointer form of any_cast gives
  // null when it holds another type.
  const std::any* m = root.FindMethod("formcreate");
  ASSERT_NE(m, nullptr);
  const TNotifyEvent* e = std::any_cast<TNotifyEvent>(m);
  ASSERT_NE(e, nullptr);
  (*e)(&root);
  EXPECT_EQ(root.created, 1);
  // The method keeps its declared spelling.
  EXPECT_EQ(e->MethodName(), "FormCreate");
  EXPECT_EQ(root.FindMethod("Nope"), nullptr);
}

TEST(ClassRegistry, ClassesAreFoundByNameWithTheirProperties) {
  // StaticClass is called before FindClass, whose lookup by name ignores case.
  TTestControl::StaticClass();
  const TClassInfo* cls = FindClass("ttestcontrol");
  ASSERT_NE(cls, nullptr);
  EXPECT_TRUE(cls->InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(cls->CanCreate());
  // TComponent itself cannot be created through the registry.
  EXPECT_FALSE(TComponent::StaticClass()->CanCreate());
  // Properties include inherited ones, Tag first, and property lookup ignores case too.
  ASSERT_NE(cls->FindProperty("tag"), nullptr);  // inherited
  EXPECT_EQ(cls->Properties().front()->Name(), "Tag");
  EXPECT_EQ(cls->FindProperty("Nope"), nullptr);
  TComponent owner(nullptr);
  // Create builds a TTestControl owned by the given owner.
  TComponent* made = cls->Create(&owner);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ClassName(), "TTestControl");
  EXPECT_EQ(made->Owner(), &owner);
}

TEST(ClassRegistry, SettersRefuseValuesOutsideTheirType) {
  TTestControl c(nullptr);
  const TClassInfo* cls = c.ClassInfo();
  // 40000 is past the 32767 a signed 16-bit value holds, while -21 fits and is crHandPoint.
  EXPECT_FALSE(cls->FindProperty("Cursor")->SetValue(&c, int64_t(40000)));  // TCursor is 16-bit
  EXPECT_TRUE(cls->FindProperty("Cursor")->SetValue(&c, int64_t(-21)));
  EXPECT_EQ(c.Cursor(), crHandPoint);
  // Align and Anchors refuse numbers outside their enumeration and set, Ratio a value too large
  // for it, and Left a bool, which is the wrong kind.
  EXPECT_FALSE(cls->FindProperty("Align")->SetValue(&c, int64_t(7)));
  EXPECT_FALSE(cls->FindProperty("Anchors")->SetValue(&c, int64_t(16)));
  EXPECT_FALSE(cls->FindProperty("Ratio")->SetValue(&c, 1e300));
  EXPECT_FALSE(cls->FindProperty("Left")->SetValue(&c, true));  // wrong kind
}
