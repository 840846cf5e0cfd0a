// Tracked structs, specified values, set and evict, on the toy parse database.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "parse_db.h"

namespace parse {
namespace {

using incr::Durability;
using incr::NoKey;
using incr::OriginKind;
using incr::Revision;

// Each test gets a fresh database. The first text yields a (value 1, tag 5) and b (value 2, no
// tag); the second source exists so that a test can start a new revision without touching the
// first.
struct Tracked : ::testing::Test {
  ParseDb db;
  SourceId src, other;
  void SetUp() override {
    src = db.add_source("a=1:5; b=2");
    other = db.add_source("z=9");
  }
  ParseStorage &s() { return db.s(); }
  // Fetches on every call, so after a text change it also brings the parse up to date. The
  // reference points into the parse's memo; tests that compare ids across runs copy the vector.
  const std::vector<ItemId> &items() { return s().parse.fetch(db, src); }
};

TEST_F(Tracked, CreationRecordsOutputsAndDisambiguators) {
  // A plain flag, not a tracked input, so it must be set before the first parse; changing it later
  // would not make the memo stale.
  s().group_items = true;
  const auto &ids = items();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(s().items.data(db, ids[0]).name, "a");
  EXPECT_EQ(s().items.tracked_key(ids[0]).disambiguator, 0u);
  EXPECT_EQ(s().items.tracked_key(ids[1]).disambiguator, 1u);
  // The items took numbers 0 and 1, and the group continues with 2 instead of starting its own
  // count.
  EXPECT_EQ(s().groups.tracked_key(GroupId::from_u32(1)).disambiguator, 2u)
      << "numbered across all types";
  EXPECT_EQ(s().items.tracked_key(ids[0]).query_key, s().parse.key_index(src));
  const auto *memo = s().parse.peek_memo(src);
  int outputs = 0, table_reads = 0;
  for (const auto &e : memo->revisions.origin.edges.input_outputs()) {
    // Adds 1 for each matching edge, since a true comparison converts to 1.
    outputs += e.kind == incr::EdgeKind::Output;
    table_reads += e.kind == incr::EdgeKind::Input &&
                   e.target == incr::DependencyIndex::for_table(s().items.index());
  }
  EXPECT_EQ(outputs, 5) << "two items, two specified docs, one group";
  EXPECT_EQ(table_reads, 1) << "one input edge per table";
}

TEST_F(Tracked, SpecifiedMemosAreValidatedThroughOutputEdgesWithoutTheirBodies) {
  const auto &ids = items();
  EXPECT_EQ(s().item_doc.fetch(db, ids[0]), "doc of a");
  EXPECT_EQ(s().item_doc.peek_memo(ids[0])->revisions.origin.kind, OriginKind::Assigned);
  db.set_source(other, "z=8"); // unrelated change: a new revision
  EXPECT_EQ(s().parse.fetch(db, src).size(), 2u);
  EXPECT_EQ(s().runs_parse, 1) << "deep-verified, not run";
  // Peeked at before any fetch of this doc in the new revision, so only the parse's verification
  // can have moved the stamp.
  EXPECT_EQ(s().item_doc.peek_memo(ids[0])->verified_at.load(), db.runtime().current_revision())
      << "validated through the parse's output edge";
  EXPECT_EQ(s().item_doc.fetch(db, ids[1]), "doc of b");
  EXPECT_EQ(s().runs_doc, 0);
}

// Fetches the doc directly after each change, without fetching the parse first, so the doc's own
// lookup has to bring its creator up to date.
TEST_F(Tracked, SpecifiedValueFetchedBeforeItsCreatorIsValidatedIsRight) {
  ItemId a = items()[0];
  db.set_source(other, "z=7");
  EXPECT_EQ(s().item_doc.fetch(db, a), "doc of a");
  EXPECT_EQ(s().runs_doc, 0) << "the creator was validated first; the body never ran";
  EXPECT_EQ(s().runs_parse, 1);
  // The creator runs again and specifies again: still no body.
  db.set_source(src, "a=1:5; b=2; c=3");
  EXPECT_EQ(s().item_doc.fetch(db, a), "doc of a");
  EXPECT_EQ(s().runs_parse, 2);
  EXPECT_EQ(s().runs_doc, 0);
  // The creator runs again without specifying: the value changed, the body runs.
  db.set_source(src, "nodoc|a=1:5; b=2; c=3");
  // The "nodoc|" prefix makes the parse skip specify. The doc assigned by the earlier run no
  // longer holds, so ItemDoc's own body supplies the value.
  EXPECT_EQ(s().item_doc.fetch(db, a), "computed");
  EXPECT_EQ(s().runs_parse, 3);
  EXPECT_EQ(s().runs_doc, 1);
}

// On the first run no doc is assigned yet, so the early read falls to ItemDoc's body. On the
// second run the old doc was assigned by the very parse that is running, and the read must not
// wait on that parse.
TEST_F(Tracked, CreatorReadingItsSpecifiedValueBeforeSpecifyingIsNoCycle) {
  s().read_doc_first = true;
  ItemId a = items()[0];
  EXPECT_EQ(s().item_doc.fetch(db, a), "doc of a");
  db.set_source(src, "a=1:5; b=2; c=3");
  EXPECT_EQ(items()[0], a) << "the parse ran again and read the doc before specifying it";
  EXPECT_EQ(s().item_doc.fetch(db, a), "doc of a");
  EXPECT_EQ(s().runs_parse, 2);
}

TEST_F(Tracked, EqualFieldsKeepTheIdsAndBackdate) {
  // A copy is needed, because the next run replaces the memo that holds the vector.
  std::vector<ItemId> before = items();
  EXPECT_EQ(s().sum.fetch(db, src), 3);
  db.set_source(src, "a = 1:5 ;b=2 "); // other text, equal items
  EXPECT_EQ(s().sum.fetch(db, src), 3);
  EXPECT_EQ(s().runs_parse, 2);
  // The entries trim to "a = 1:5" and "b=2"; the name is trimmed again and stoi skips the space
  // before 1, so the fields come out equal.
  EXPECT_EQ(items(), before);
  EXPECT_EQ(s().runs_sum, 1) << "the parse's equal value is backdated";
  EXPECT_EQ(s().items.size(), 2u) << "no new structs";
}

TEST_F(Tracked, AChangedFieldKeepsTheIdAndOnlyItsReadersRun) {
  std::vector<ItemId> before = items();
  EXPECT_EQ(s().sum.fetch(db, src), 3);
  EXPECT_EQ(s().item_value.fetch(db, before[0]), 1);
  // Taken before the edit, to show later that rewriting a with equal fields does not move its
  // stamp.
  Revision created = s().items.changed_at(before[0]);
  db.set_source(src, "a=1:5; b=7");
  // Only b differs, so the sum goes from 1 + 2 to 1 + 7.
  EXPECT_EQ(s().sum.fetch(db, src), 8);
  std::vector<ItemId> after = items();
  EXPECT_EQ(after, before) << "same creator, same creation number: same ids";
  EXPECT_EQ(s().items.data(db, before[1]).value, 7) << "the id reads the new record";
  EXPECT_EQ(s().items.changed_at(before[0]), created) << "a is unchanged";
  EXPECT_EQ(s().items.changed_at(before[1]), db.runtime().current_revision());
  EXPECT_EQ(s().runs_sum, 2);
  EXPECT_EQ(s().item_value.fetch(db, before[0]), 1);
  EXPECT_EQ(s().runs_value, 3) << "ItemValue(a) once, ItemValue(b) twice";
  EXPECT_EQ(s().runs_parse, 2);
  // The creator changed a record in place while it ran: only its final fields count.
  db.set_source(src, "a=1:5;  b=7");
  // Extra spacing forces another parse with equal results. That run first creates a without its
  // tag and then sets it to 5, so a comparison made halfway would see a difference that the
  // finished record does not have.
  EXPECT_EQ(items(), after);
  EXPECT_EQ(s().sum.fetch(db, src), 8);
  EXPECT_EQ(s().runs_sum, 2) << "equal final fields: the stamps stay";
}

// Each text change starts a revision, which frees the previously replaced records, and the parse
// then writes two new ones. The count therefore settles at 4 and does not grow with the 1000
// rounds.
TEST_F(Tracked, ReplacedRecordsAreFreedAtTheNextRevision) {
  items();
  size_t live = s().items.live_records();
  EXPECT_EQ(live, 2u);
  for (int i = 0; i < 1000; ++i) {
    // Round 0 picks b=3, which differs from the starting text, and the rounds then alternate, so
    // the text changes every time.
    db.set_source(src, i % 2 ? "a=1:5; b=2" : "a=1:5; b=3");
    items();
    EXPECT_EQ(s().items.live_records(), 2 * live) << "the replaced ones wait for the next revision";
  }
  db.set_source(other, "z=1");
  // This change starts a revision without running the parse, so the last two replaced records go
  // and none take their place.
  EXPECT_EQ(s().items.live_records(), live);
  EXPECT_EQ(s().items.size(), 2u) << "no new ids";
  EXPECT_EQ(s().parse.retired_count(), 0u);
}

// Keeps b's id past the run that drops it. The reader must run again although the value it reads
// is still 2, because the item's absence from the new run counts as a change.
TEST_F(Tracked, AStructNoLongerCreatedCountsAsChanged) {
  ItemId b = items()[1];
  EXPECT_EQ(s().item_value.fetch(db, b), 2);
  db.set_source(src, "a=1:5");
  EXPECT_EQ(items().size(), 1u);
  EXPECT_EQ(s().item_value.fetch(db, b), 2) << "the stale record stays readable";
  EXPECT_EQ(s().runs_value, 2) << "its reader ran again";
}

TEST_F(Tracked, WhatAnUnwoundCreatorLeftIsReadUntilItFinishesAgain) {
  ItemId a = items()[0];
  EXPECT_EQ(s().item_value.fetch(db, a), 1);
  db.set_source(src, "a=9:5; broken"); // the parse fails after re-creating a
  // The first entry has already re-created a with 9 when "broken" is reached. It has no '=', so
  // the whole word goes to stoi, which throws.
  EXPECT_ANY_THROW(items());
  EXPECT_EQ(s().item_value.fetch(db, a), 9) << "the record as the failed run left it";
  EXPECT_EQ(s().runs_value, 2);
  db.set_source(src, "a=1:5; b=2"); // the first text again: equal to the last finished record
  // The new record equals the last finished one, but ItemValue last read 9. Comparing finished
  // records alone would leave that 9 in place.
  EXPECT_EQ(items()[0], a);
  EXPECT_EQ(s().item_value.fetch(db, a), 1)
      << "its readers saw the unfinished record: they run again";
  EXPECT_EQ(s().runs_value, 3);
  db.set_source(src, "a=1:5;  b=2");
  // Here no reader saw anything but the finished record, so an equal result may keep its stamp.
  EXPECT_EQ(s().item_value.fetch(db, a), 1);
  EXPECT_EQ(s().runs_value, 3) << "finished and equal: the stamp stays";
}

TEST_F(Tracked, TheCreatorRecordsNoReadOfItsOwnStructs) {
  items(); // the parse reads each item it created to specify its doc
  const auto *memo = s().parse.peek_memo(src);
  // Edges without a key index are skipped, because the parse does hold one input edge for the item
  // table as a whole. An edge keyed to one of its own items would make it depend on its own
  // output.
  for (const auto &e : memo->revisions.origin.edges.input_outputs())
    EXPECT_FALSE(e.kind == incr::EdgeKind::Input &&
                 e.target.ingredient_index() == s().items.index() &&
                 e.target.key_index().has_value())
        << fmt::format("{}", e.target);
  ItemId a = items()[0];
  EXPECT_EQ(s().item_value.fetch(db, a), 1);
  const auto *reader = s().item_value.peek_memo(a);
  // The contrast case: a query that did not create the item records exactly one edge, keyed to
  // that item.
  ASSERT_EQ(reader->revisions.origin.edges.input_outputs().size(), 1u);
  EXPECT_EQ(reader->revisions.origin.edges.input_outputs()[0].target,
            incr::DependencyIndex(s().items.key_index(a)));
}

// Item a changes only in its late tag, from 5 to 6. The id must survive, the tag's reader must run
// again, and the reader of b must stay as it was.
TEST_F(Tracked, LateFieldChangesReachTheReadersOfItsStructOnly) {
  ItemId a = items()[0], b = items()[1];
  EXPECT_EQ(s().tag_of.fetch(db, a), 5u);
  EXPECT_EQ(s().item_value.fetch(db, b), 2);
  db.set_source(src, "a=1:5;b=2"); // same tag
  EXPECT_EQ(s().tag_of.fetch(db, a), 5u);
  EXPECT_EQ(s().runs_tag, 1);
  db.set_source(src, "a=1:6;b=2"); // equal fields, another tag: same id
  EXPECT_EQ(items()[0], a);
  EXPECT_EQ(s().tag_of.fetch(db, a), 6u);
  EXPECT_EQ(s().runs_tag, 2) << "the reader of the late field ran again";
  EXPECT_EQ(s().item_value.fetch(db, b), 2);
  EXPECT_EQ(s().runs_value, 1) << "readers of the other struct did not";
}

// EXPECT_DEATH runs its statement in a child process, so the aborts and pushed queries do not
// affect the later checks. The patterns must match the engine's messages letter for letter,
// "specfiy" included.
TEST_F(Tracked, SpecifyMisuseStops) {
  ItemId a = items()[0];
  EXPECT_DEATH(s().item_doc.specify(db, a, "x"), "can only use `specify` with an active query");
  EXPECT_DEATH(
      {
        auto guard = db.runtime().local_state().push_active_query(s().length.key_index(src));
        s().length_doc.specify(db, a, "x");
      },
      "can only use `specfiy` on entities created during current query");
  EXPECT_DEATH(
      {
        auto guard = db.runtime().local_state().push_active_query(s().length.key_index(src));
        s().items.set_late(db, a, &Item::tag, 1u);
      },
      "only be set by the query that created the struct");
  EXPECT_DEATH(s().items.new_struct(db, Item{"q", 1, {}}),
               "assertion failed: self.query_in_progress\\(\\)");
}

TEST_F(Tracked, ValidatingAnOutputThatWasNotAssignedStops) {
  ItemId a = items()[0];
  {
    // The handle is limited to this block, so it is gone before the check below. Setting the doc
    // replaces its Assigned origin with BaseInput, which the parse may not validate as its output.
    auto w = db.cancel_others_and_get_mut();
    s().item_doc.set(w, a, "set from outside");
  }
  EXPECT_DEATH(db.mark_validated_output(s().parse.key_index(src), s().item_doc.key_index(a)),
               "expected a query assigned by `DatabaseKeyIndex \\{ ingredient_index: "
               "IngredientIndex\\(262144\\), "
               "key_index: Id \\{ value: 1 \\} \\}`, not `BaseInput`");
}

TEST_F(Tracked, SetStandsInForTheBodyAndReportsTheReplacedDurability) {
  {
    auto w = db.cancel_others_and_get_mut();
    // The text has 10 characters, so a fetched 100 can only come from this set.
    s().length.set(w, src, Counted(100), Durability::HIGH);
  }
  EXPECT_EQ(s().length.fetch(db, src).value, 100);
  EXPECT_EQ(s().runs_length, 0);
  const auto *memo = s().length.peek_memo(src);
  EXPECT_EQ(memo->revisions.origin.kind, OriginKind::BaseInput);
  EXPECT_EQ(memo->revisions.changed_at, db.runtime().current_revision());
  db.set_source(src, "changed");
  EXPECT_EQ(s().length.fetch(db, src).value, 100) << "a set value passes verification";
  // The HIGH set replaced no earlier memo, so no HIGH change has been reported so far.
  EXPECT_EQ(db.runtime().last_changed_revision(Durability::HIGH), Revision::start());
  {
    auto w = db.cancel_others_and_get_mut();
    s().length.set(w, src, Counted(100)); // replaces a HIGH memo: a HIGH change
  }
  EXPECT_EQ(db.runtime().last_changed_revision(Durability::HIGH), db.runtime().current_revision());
  // A HIGH change also counts as a change at the lower levels.
  EXPECT_EQ(db.runtime().last_changed_revision(Durability::MEDIUM),
            db.runtime().current_revision());
  EXPECT_EQ(s().length.peek_memo(src)->revisions.changed_at, db.runtime().current_revision())
      << "an equal value set again is a change";
}

TEST_F(Tracked, SetValuesVerifyOnTheFastPath) {
  {
    auto w = db.cancel_others_and_get_mut();
    s().length.set(w, src, Counted(100)); // LOW, as an open editor buffer is
  }
  Revision set_at = db.runtime().current_revision();
  db.set_source(other, "z=1"); // LOW changes after it
  db.set_source(other, "z=2");
  // Read before the fetch, so any claim made by the fetch or by the check after it would show as a
  // difference.
  uint64_t claims = db.runtime().stats().claims;
  EXPECT_EQ(s().length.fetch(db, src).value, 100);
  EXPECT_FALSE(db.maybe_changed_after(s().length.key_index(src), set_at));
  EXPECT_EQ(db.runtime().stats().claims, claims) << "no claim, no deep verification";
  EXPECT_EQ(s().length.peek_memo(src)->verified_at.load(), db.runtime().current_revision());
  // Starts another revision and asks without fetching first, so this path has to verify the set
  // value by itself.
  db.set_source(other, "z=3");
  EXPECT_FALSE(db.maybe_changed_after(s().length.key_index(src), set_at));
  EXPECT_EQ(db.runtime().stats().claims, claims);
  EXPECT_EQ(s().runs_length, 0);
}

TEST_F(Tracked, MemosDieAtTheNextRevisionUnlessSetOrEvicted) {
  // The counter is static and shared by the whole process, so the checks count from this starting
  // value.
  int base = Counted::live;
  s().length.fetch(db, src);
  EXPECT_EQ(Counted::live, base + 1);
  db.set_source(src, "abc");
  s().length.fetch(db, src); // replaces the memo: the old one is retired
  // One instance belongs to the new memo and one to the retired memo.
  EXPECT_EQ(Counted::live, base + 2);
  EXPECT_EQ(s().length.retired_count(), 1u);
  db.set_source(other, "q=1"); // the next revision frees it
  EXPECT_EQ(Counted::live, base + 1);
  {
    auto w = db.cancel_others_and_get_mut();
    // The new value adds one instance and the replaced one goes immediately, so the count stays
    // level with nothing left to retire.
    s().length.set(w, src, Counted(7)); // the replaced memo dies at once
    EXPECT_EQ(Counted::live, base + 1);
    EXPECT_EQ(s().length.retired_count(), 0u);
  }
  {
    auto w = db.cancel_others_and_get_mut();
    s().length.set(w, other, Counted(8));
  }
  s().lengthy.fetch(db, src);
  // Three values are held: the two set lengths and the Lengthy result.
  EXPECT_EQ(Counted::live, base + 3);
  // Eviction frees a Derived value at once; other origins keep theirs.
  db.set_source(other, "r=2");
  s().length.fetch(db, other); // BaseInput: stays
  {
    auto w = db.cancel_others_and_get_mut();
    s().length.evict(w, src);  // BaseInput memo: kept
    s().lengthy.evict(w, src); // DerivedUntracked memo: kept
  }
  EXPECT_EQ(Counted::live, base + 3);
}

// Prepares one memo of each origin, evicts them all and checks which values remain. Only the
// Derived one may lose its value, and it must keep its revisions and edges.
TEST_F(Tracked, EvictionByOrigin) {
  ItemId a = items()[0];
  s().item_doc.fetch(db, a);  // Assigned
  s().length.fetch(db, src);  // Derived
  s().lengthy.fetch(db, src); // DerivedUntracked
  {
    auto w = db.cancel_others_and_get_mut();
    s().length.set(w, other, Counted(3)); // BaseInput
  }
  s().sum.fetch(db, src);
  const auto *derived = s().length.peek_memo(src);
  // Copied out before the eviction, since the checks below look the memo up afresh instead of
  // relying on this pointer.
  Revision changed = derived->revisions.changed_at, verified = derived->verified_at.load();
  incr::QueryEdges edges = derived->revisions.origin.edges;
  int live = Counted::live;
  {
    auto w = db.cancel_others_and_get_mut();
    s().item_doc.evict(w, a);
    s().length.evict(w, src);
    s().lengthy.evict(w, src);
    s().length.evict(w, other);
    s().length.evict(w, src);  // twice: same state
    s().parse.evict(w, other); // never computed: nothing
  }
  struct Row {
    const char *origin;
    bool has_value;
  } table[] = {
      {"Assigned", s().item_doc.peek_memo(a)->value.has_value()},
      {"Derived", s().length.peek_memo(src)->value.has_value()},
      {"DerivedUntracked", s().lengthy.peek_memo(src)->value.has_value()},
      {"BaseInput", s().length.peek_memo(other)->value.has_value()},
  };
  EXPECT_TRUE(table[0].has_value) << table[0].origin;
  EXPECT_FALSE(table[1].has_value) << table[1].origin;
  EXPECT_TRUE(table[2].has_value) << table[2].origin;
  EXPECT_TRUE(table[3].has_value) << table[3].origin;
  EXPECT_EQ(Counted::live, live - 1) << "the evicted value died at once";
  // Evicting a key that was never computed must not create a memo for it.
  EXPECT_EQ(s().parse.peek_memo(other), nullptr);
  // Only the value is gone: the memo is still there with its old stamps, so it can still tell when
  // the result last changed.
  const auto *evicted = s().length.peek_memo(src);
  EXPECT_EQ(evicted->revisions.changed_at, changed);
  EXPECT_EQ(evicted->verified_at.load(), verified);
  EXPECT_TRUE(evicted->revisions.origin.edges.same_array(edges)) << "the edge list is shared";
  // A dependent verifies from the kept revisions; the evicted query runs again on fetch.
  EXPECT_EQ(s().sum.fetch(db, src), 3);
  int runs = s().runs_length;
  // With no value kept, the body has to count the 10 characters of "a=1:5; b=2" again.
  EXPECT_EQ(s().length.fetch(db, src).value, 10);
  EXPECT_EQ(s().runs_length, runs + 1);
  EXPECT_EQ(s().item_doc.fetch(db, a), "doc of a");
  EXPECT_EQ(s().length.fetch(db, other).value, 3);
}

} // namespace
} // namespace parse
