// The derived-query engine on the toy database: recompute counts, backdating, durability,
// verification order, memo revisions and lifetimes.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/log.h"
#include "toy_db.h"

namespace toy {
namespace {

using incr::Durability;
using incr::Id;
using incr::NoKey;
using incr::OriginKind;
using incr::Revision;

// Each add_num starts a revision of its own after the initial revision 1, so a, b and c are
// stamped 2, 3 and 4. Tests that compare stamps or run counts start from this state.
struct Fixture : ::testing::Test {
  ToyDb db;
  NumId a, b, c;
  void SetUp() override {
    a = db.add_num(1);
    b = db.add_num(2);
    c = db.add_num(3);
    db.set_factor(10);
  }
  Runs &runs() { return db.storage().runs; }
  ToyStorage &s() { return db.storage(); }
};

TEST(Database, FreshDatabaseStartsAtR1) {
  ToyDb db;
  EXPECT_EQ(db.runtime().current_revision(), Revision::start());
  for (Durability d : {Durability::LOW, Durability::MEDIUM, Durability::HIGH})
    EXPECT_EQ(db.runtime().last_changed_revision(d), Revision::start());
  EXPECT_EQ(db.runtime().id().counter, 0u);
}

TEST(Database, WriteStartsOneRevisionAndClearsTheFlag) {
  ToyDb db;
  NumId n = db.add_num(5);
  EXPECT_EQ(db.runtime().current_revision().as_u64(), 2u);
  EXPECT_FALSE(db.runtime().cancellation_pending());
  db.set_num(n, 5); // an equal value is a change all the same
  EXPECT_EQ(db.runtime().current_revision().as_u64(), 3u);
  EXPECT_EQ(db.storage().nums.peek(n).changed_at.as_u64(), 3u);
  // The writes above have the default LOW durability, so the last HIGH change is still the start.
  EXPECT_EQ(db.runtime().last_changed_revision(Durability::HIGH), Revision::start());
}

TEST(Database, SnapshotIdsCountFromOne) {
  ToyDb db;
  ToyDb s1 = db.snapshot();
  ToyDb s2 = db.snapshot();
  EXPECT_EQ(s1.runtime().id().counter, 1u);
  EXPECT_EQ(s2.runtime().id().counter, 2u);
  // The root, whose counter is 0, is counted as well as the two snapshots.
  EXPECT_EQ(db.live_handles(), 3u);
}

TEST_F(Fixture, ChainRecomputesAfterInputChange) {
  EXPECT_EQ(s().chain.fetch(db, a), 30); // (1*2+1)*10
  EXPECT_EQ(runs().doubled, 1);
  EXPECT_EQ(runs().plus_one, 1);
  EXPECT_EQ(runs().chain, 1);
  EXPECT_EQ(s().chain.fetch(db, a), 30);
  EXPECT_EQ(runs().chain, 1) << "a memo verified now is returned without running";

  // Each link gets a new value, 8, then 9, then 9 * 10 = 90, so the three queries all run again.
  db.set_num(a, 4);
  EXPECT_EQ(s().chain.fetch(db, a), 90);
  EXPECT_EQ(runs().doubled, 2);
  EXPECT_EQ(runs().plus_one, 2);
  EXPECT_EQ(runs().chain, 2);

  // The result becomes 9 * 2 = 18 with only the last link run again.
  db.set_factor(2); // only Chain reads the factor
  EXPECT_EQ(s().chain.fetch(db, a), 18);
  EXPECT_EQ(runs().doubled, 2);
  EXPECT_EQ(runs().plus_one, 2);
  EXPECT_EQ(runs().chain, 3);

  db.set_num(b, 7); // another number: the chain of a stays valid
  EXPECT_EQ(s().chain.fetch(db, a), 18);
  EXPECT_EQ(runs().chain, 3);
  EXPECT_EQ(runs().doubled, 2);
}

TEST_F(Fixture, BackdatingStopsDependents) {
  EXPECT_EQ(s().label.fetch(db, a), "odd");
  EXPECT_EQ(runs().parity, 1);
  EXPECT_EQ(runs().label, 1);
  const incr::Memo<int> *before = s().parity.peek_memo(a);
  // Copied by value, because the memo is replaced when Parity runs again and is freed in a later
  // revision.
  Revision changed_before = before->revisions.changed_at;

  db.set_num(a, 5); // still odd
  EXPECT_EQ(s().label.fetch(db, a), "odd");
  EXPECT_EQ(runs().parity, 2) << "the changed input re-runs its reader";
  EXPECT_EQ(runs().label, 1) << "an equal value is backdated: the dependent does not run";
  // The new memo keeps the old change stamp but is verified now. Label compares against the change
  // stamp, and so finds nothing new to react to.
  EXPECT_EQ(s().parity.peek_memo(a)->revisions.changed_at, changed_before);
  EXPECT_EQ(s().parity.peek_memo(a)->verified_at.load(), db.runtime().current_revision());

  db.set_num(a, 6); // now even
  EXPECT_EQ(s().label.fetch(db, a), "even");
  EXPECT_EQ(runs().parity, 3);
  EXPECT_EQ(runs().label, 2);
}

TEST_F(Fixture, DiamondRunsEachQueryOnce) {
  // Left and Right both need Base, yet one run serves them: the second finds the memo verified in
  // this revision.
  EXPECT_EQ(s().top.fetch(db, b), 23); // (2+1) + 2*10
  EXPECT_EQ(runs().base, 1);
  EXPECT_EQ(runs().left, 1);
  EXPECT_EQ(runs().right, 1);
  EXPECT_EQ(runs().top, 1);
  // The new value is (3+1) + 3*10 = 34. The later change to c does not touch this diamond.
  db.set_num(b, 3);
  EXPECT_EQ(s().top.fetch(db, b), 34);
  EXPECT_EQ(runs().base, 2);
  EXPECT_EQ(runs().left, 2);
  EXPECT_EQ(runs().right, 2);
  EXPECT_EQ(runs().top, 2);
  db.set_num(c, 9);
  EXPECT_EQ(s().top.fetch(db, b), 34);
  EXPECT_EQ(runs().top, 2);
  EXPECT_EQ(runs().base, 2);
}

TEST(Durabilities, HighMemoSurvivesLowWritesWithoutDeepVerification) {
  ToyDb db;
  NumId high = db.add_num(8, Durability::HIGH);
  NumId low = db.add_num(1);
  EXPECT_EQ(db.storage().doubled.fetch(db, high), 16);
  EXPECT_EQ(db.storage().doubled.peek_memo(high)->revisions.durability, Durability::HIGH);
  auto sink = std::make_shared<kestrine::TestLogSink>(kestrine::Level::Debug);
  kestrine::set_log_sink(sink);
  // The two added numbers bring the database to revision 3, where the memo is verified; these
  // writes take it to revision 6. The last HIGH change is still R1, which is not later than R3, so
  // the memo is accepted without looking at its edges.
  for (int i = 0; i < 3; ++i)
    db.set_num(low, i);
  // Taken just before the fetch, so the comparison covers this one call.
  uint64_t verifies = db.runtime().stats().deep_verifications;
  EXPECT_EQ(db.storage().doubled.fetch(db, high), 16);
  kestrine::set_log_sink(nullptr);
  EXPECT_EQ(db.runtime().stats().deep_verifications, verifies);
  EXPECT_EQ(db.storage().runs.doubled, 1);
  EXPECT_EQ(db.storage().doubled.peek_memo(high)->verified_at.load(),
            db.runtime().current_revision());
  EXPECT_EQ(
      sink->count_containing(
          "check_durability(last_changed=R1 <= verified_at=AtomicRevision { data: R3 }) = true"),
      1u);

  db.set_num(high, 9, Durability::HIGH); // replacing a HIGH value is a HIGH change
  EXPECT_EQ(db.runtime().last_changed_revision(Durability::HIGH), db.runtime().current_revision());
  EXPECT_EQ(db.storage().doubled.fetch(db, high), 18);
  EXPECT_EQ(db.storage().runs.doubled, 2);
}

TEST(Durabilities, LowMemoNeedsVerificationEveryRevision) {
  ToyDb db;
  NumId n = db.add_num(1);
  NumId other = db.add_num(1);
  db.storage().doubled.fetch(db, n);
  // The write is to another number, but it has the same LOW durability as the memo, so the quick
  // check cannot accept it. The edges are checked once, nothing they name has changed, and the
  // body does not run.
  db.set_num(other, 2);
  uint64_t verifies = db.runtime().stats().deep_verifications;
  db.storage().doubled.fetch(db, n);
  EXPECT_EQ(db.runtime().stats().deep_verifications, verifies + 1);
  EXPECT_EQ(db.storage().runs.doubled, 1);
}

// Collects the maybe_changed_after calls made on one ingredient.
struct VerifyLog : kestrine::TestLogSink {
  VerifyLog() : TestLogSink(kestrine::Level::Trace) {}
  // Lets through only the messages of one log target, so the records hold verification calls and
  // nothing else.
  bool enabled(kestrine::Level l, std::string_view target) const override {
    return l <= kestrine::Level::Trace && target == "kestrine_incr::inc::query::verify";
  }
};

// Keeps the messages in the order they were logged, which the check on the order of the edges
// relies on.
std::vector<std::string> calls_on(const VerifyLog &log, incr::IngredientIndex ingredient) {
  std::string needle = fmt::format("ingredient_index: {}", ingredient);
  std::vector<std::string> out;
  for (const auto &r : log.records())
    if (r.message.find(needle) != std::string::npos)
      out.push_back(r.message);
  return out;
}

// The digits of 101 match the parities of 1, 2 and 3. Once a is even, the leading digit drops out
// and the value is 1.
TEST_F(Fixture, EdgesAreVerifiedInRecordedOrderStoppingAtTheFirstChange) {
  EXPECT_EQ(s().parity_order.fetch(db, NoKey{}), 101);
  const auto *memo = s().parity_order.peek_memo(NoKey{});
  auto edges = memo->revisions.origin.edges.input_outputs();
  ASSERT_EQ(edges.size(), 3u);
  // The three numbers were created in a row and have the ids 1, 2 and 3, so this checks both the
  // targets and their order.
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(edges[i].target, incr::DependencyIndex(s().parity.key_index(NumId::from_u32(i + 1))));

  // b changes but keeps its parity: every edge is asked, in order, and none changed.
  auto log = std::make_shared<VerifyLog>();
  kestrine::set_log_sink(log);
  db.set_num(b, 4);
  EXPECT_EQ(s().parity_order.fetch(db, NoKey{}), 101);
  auto asked = calls_on(*log, s().parity.index());
  ASSERT_EQ(asked.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_NE(asked[i].find(fmt::format("Id {{ value: {} }}", i + 1)), std::string::npos)
        << asked[i];
  EXPECT_EQ(runs().parity_order, 1);

  // a's parity changes: verification stops at the first edge and the query runs again.
  auto log2 = std::make_shared<VerifyLog>();
  // A new sink, so that the calls logged in the first part are not counted again.
  kestrine::set_log_sink(log2);
  db.set_num(a, 2);
  EXPECT_EQ(s().parity_order.fetch(db, NoKey{}), 1);
  kestrine::set_log_sink(nullptr);
  auto asked2 = calls_on(*log2, s().parity.index());
  ASSERT_EQ(asked2.size(), 1u);
  EXPECT_NE(asked2[0].find("Id { value: 1 }"), std::string::npos);
  EXPECT_EQ(runs().parity_order, 2);
}

TEST_F(Fixture, ExecutedMemoRecordsItsRevisions) {
  Revision now = db.runtime().current_revision();
  s().plus_one.fetch(db, a);
  const auto *memo = s().plus_one.peek_memo(a);
  EXPECT_EQ(memo->verified_at.load(), now);
  EXPECT_EQ(memo->revisions.durability, Durability::LOW);
  // PlusOne reads the number only through Doubled, yet carries the number's change stamp: a memo
  // takes its stamp from what it read.
  EXPECT_EQ(memo->revisions.changed_at, s().nums.peek(a).changed_at);
  EXPECT_EQ(memo->revisions.origin.kind, OriginKind::Derived);
  auto edges = memo->revisions.origin.edges.input_outputs();
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(edges[0].kind, incr::EdgeKind::Input);
  // Only the direct read is recorded. The number behind Doubled(a) appears in the edges of
  // Doubled's own memo.
  EXPECT_EQ(edges[0].target, incr::DependencyIndex(s().doubled.key_index(a)));
}

TEST(Memos, QueryThatReadsNothingSharesTheEmptyEdgeList) {
  ToyDb db;
  EXPECT_EQ(db.storage().constant.fetch(db, NoKey{}), 42);
  const auto *memo = db.storage().constant.peek_memo(NoKey{});
  // No input can change this result, so it counts as unchanged since the start and gets the
  // highest durability.
  EXPECT_EQ(memo->revisions.changed_at, Revision::start());
  EXPECT_EQ(memo->revisions.durability, Durability::HIGH);
  EXPECT_EQ(memo->revisions.origin.kind, OriginKind::Derived);
  // Compares with a default-constructed list by identity and not by contents, which shows that no
  // array was allocated for this memo.
  EXPECT_TRUE(memo->revisions.origin.edges.same_array(incr::QueryEdges()));
  EXPECT_EQ(db.storage().constant.key_index(NoKey{}).key_index, Id::singleton());
}

TEST_F(Fixture, KeylessQueryAndReadOutsideQueriesRecordNothing) {
  // 2 + 4 + 6 = 12; once c is 4 the total is 2 + 4 + 8 = 14. Doubled has then run three times for
  // the first total and once more for c.
  EXPECT_EQ(s().total.fetch(db, NoKey{}), 12);
  EXPECT_FALSE(db.runtime().local_state().query_in_progress());
  db.set_num(c, 4);
  EXPECT_EQ(s().total.fetch(db, NoKey{}), 14);
  EXPECT_EQ(runs().total, 2);
  EXPECT_EQ(runs().doubled, 4) << "only Doubled(c) ran again";
}

TEST_F(Fixture, KeysThatAreNotIdsAreInterned) {
  EXPECT_EQ(s().name_len.fetch(db, "abc"), 30);
  EXPECT_EQ(s().name_len.fetch(db, "abcd"), 40);
  // The string interned by the first call leads to the same id and its memo, so the count stays at
  // 2. Ids are handed out from 1 in order of first use.
  EXPECT_EQ(s().name_len.fetch(db, "abc"), 30);
  EXPECT_EQ(runs().name_len, 2);
  EXPECT_EQ(s().name_len.key_index("abc").key_index, Id::from_u32(1));
  EXPECT_EQ(s().name_len.key_index("abcd").key_index, Id::from_u32(2));
}

TEST_F(Fixture, UntrackedReadRunsAgainInEveryRevision) {
  EXPECT_EQ(s().untracked.fetch(db, a), 1);
  EXPECT_EQ(s().untracked.peek_memo(a)->revisions.origin.kind, OriginKind::DerivedUntracked);
  EXPECT_EQ(s().untracked.peek_memo(a)->revisions.durability, Durability::LOW);
  s().untracked.fetch(db, a);
  EXPECT_EQ(runs().untracked, 1);
  // The write is to b while the query's key is a. For an untracked read a new revision is reason
  // enough to run again; within one revision the memo is still used.
  db.set_num(b, 0);
  s().untracked.fetch(db, a);
  EXPECT_EQ(runs().untracked, 2);
}

TEST_F(Fixture, ReplacedMemosStayReadableUntilTheNextRevision) {
  // Holds a reference into the memo and not a copy, so its lifetime is that of the memo.
  const int &first = s().doubled.fetch(db, a);
  db.set_num(a, 21);
  // In the new revision, Doubled(a) runs again; its old memo is retired, not freed.
  const int &second = s().doubled.fetch(db, a);
  EXPECT_EQ(second, 42);
  EXPECT_EQ(s().doubled.retired_count(), 1u);
  // Starting this revision frees the memo behind first, so the reference must not be read from
  // here on.
  db.set_num(b, 1);
  EXPECT_EQ(s().doubled.retired_count(), 0u) << "the next revision frees retired memos";
  (void)first;
}

TEST_F(Fixture, InputReadRecordsItsStamp) {
  s().doubled.fetch(db, a);
  const auto *memo = s().doubled.peek_memo(a);
  auto edges = memo->revisions.origin.edges.input_outputs();
  ASSERT_EQ(edges.size(), 1u);
  EXPECT_EQ(edges[0].target,
            incr::DependencyIndex(incr::DatabaseKeyIndex{s().nums.index(), a.as_id()}));
  // The stamp is the revision in which a was written, not the later one in which the query ran.
  EXPECT_EQ(memo->revisions.changed_at, Revision::from_u64(2));
}

TEST(Inputs, SingletonBeforeFirstSetStops) {
  ToyDb db;
  // Asking whether an unset singleton has changed gives a plain false; only reading its value
  // stops the program.
  EXPECT_FALSE(db.storage().factor.maybe_changed_after(db, Id::singleton(), Revision::start()));
  // EXPECT_DEATH runs its statement in a child process, so the abort does not end the test run.
  EXPECT_DEATH(db.factor(), "Singleton not found");
}

TEST(Database, SnapshotDuringQueryStops) {
  EXPECT_DEATH(
      {
        ToyDb db;
        auto guard =
            db.runtime().local_state().push_active_query(db.storage().constant.key_index(NoKey{}));
        ToyDb snap = db.snapshot();
      },
      "not legal to `snapshot` during a query");
}

TEST(Database, SnapshotsCannotWrite) {
  EXPECT_DEATH(
      {
        ToyDb db;
        ToyDb snap = db.snapshot();
        snap.cancel_others_and_get_mut();
      },
      "only the root database handle writes");
}

TEST(Database, IngredientIndicesFollowDeclarationOrder) {
  ToyDb db;
  auto &s = db.storage();
  // The upper 16 bits hold the kind of ingredient and the lower 16 count within that kind: 0x40001
  // is the second ingredient of kind 4, and 0x50000 below is refused as kind 5.
  EXPECT_EQ(s.nums.index().as_u32(), 0x10000u);
  EXPECT_EQ(s.factor.index().as_u32(), 0x20000u);
  EXPECT_EQ(s.names.index().as_u32(), 0u);
  EXPECT_EQ(s.doubled.index().as_u32(), 0x40000u);
  EXPECT_EQ(s.plus_one.index().as_u32(), 0x40001u);
  EXPECT_EQ(&s.ingredient(s.chain.index()), &s.chain);
  EXPECT_DEATH(s.ingredient(incr::IngredientIndex::from_u32(0x50000)), "Invalid ingredient kind 5");
}

TEST(Database, InputsAreNeverOutputs) {
  ToyDb db;
  NumId n = db.add_num(1);
  // The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(
      db.mark_validated_output(db.storage().doubled.key_index(n),
                               incr::DatabaseKeyIndex{db.storage().nums.index(), n.as_id()}),
      "entered unreachable code: mark_validated_output: Input\\(0\\)");
}

} // namespace
} // namespace toy
