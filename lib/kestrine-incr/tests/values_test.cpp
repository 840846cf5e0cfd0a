// The engine's value types and tables: debug forms, id limits, the segmented vector's index
// arithmetic, the interner's equality rules and the query stack.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/incr/local_state.h"
#include "kestrine/incr/seg_vec.h"
#include "support/log.h"
#include "toy_db.h"

namespace kestrine::incr {
namespace {

// The kind sits above bit 16 and the table's own number below it. Query is kind 4, so this value
// is 4 * 65536 + 3 = 262147, the number that the expected strings below spell out.
constexpr IngredientIndex kQuery3 = IngredientIndex::make(IngredientKind::Query, 3);

// The strings are compared whole, so a change to a field name, the spacing or the numbering of
// ingredient kinds fails here. One key, table 3 with id 7, is reused to show how the nested forms
// embed it.
TEST(DebugForms, ValueTypes) {
  EXPECT_EQ(fmt::format("{}", Revision::from_u64(27)), "R27");
  EXPECT_EQ(fmt::format("{}", Durability::LOW), "Durability(0)");
  EXPECT_EQ(fmt::format("{}", RuntimeId{3}), "RuntimeId { counter: 3 }");
  EXPECT_EQ(fmt::format("{}", Id::from_u32(7)), "Id { value: 7 }");
  EXPECT_EQ(fmt::format("{}", kQuery3), "IngredientIndex(262147)");
  DatabaseKeyIndex key{kQuery3, Id::from_u32(7)};
  EXPECT_EQ(
      fmt::format("{}", key),
      "DatabaseKeyIndex { ingredient_index: IngredientIndex(262147), key_index: Id { value: 7 } }");
  EXPECT_EQ(fmt::format("{}", DependencyIndex(key)),
            "DependencyIndex { ingredient_index: IngredientIndex(262147), key_index: Some(Id { "
            "value: 7 }) }");
  // Interned is kind 0, so the packed value is just the table number 6. A dependency on a whole
  // table has no key and prints None where the one above prints Some.
  EXPECT_EQ(fmt::format("{}", DependencyIndex::for_table(
                                  IngredientIndex::make(IngredientKind::Interned, 6))),
            "DependencyIndex { ingredient_index: IngredientIndex(6), key_index: None }");
  EXPECT_EQ(fmt::format("{}", AtomicRevision(Revision::from_u64(5))),
            "AtomicRevision { data: R5 }");
  EXPECT_EQ(fmt::format("{}", QueryOrigin::base_input()), "BaseInput");
  EXPECT_EQ(fmt::format("{}", QueryOrigin::assigned(key)),
            "Assigned(DatabaseKeyIndex { ingredient_index: IngredientIndex(262147), key_index: Id "
            "{ value: 7 } })");
  // One edge names a key and the other a whole table, so both forms of a target appear inside the
  // printed list, in the order given.
  Edge edges[] = {{EdgeKind::Input, key}, {EdgeKind::Output, DependencyIndex::for_table(kQuery3)}};
  EXPECT_EQ(fmt::format("{}", QueryOrigin::derived(QueryEdges(edges))),
            "Derived(QueryEdges { input_outputs: [(Input, DependencyIndex { ingredient_index: "
            "IngredientIndex(262147), "
            "key_index: Some(Id { value: 7 }) }), (Output, DependencyIndex { ingredient_index: "
            "IngredientIndex(262147), key_index: None })] })");
  EXPECT_EQ(fmt::format("{}", Cycle({key})),
            "Cycle { participants: [DatabaseKeyIndex { ingredient_index: IngredientIndex(262147), "
            "key_index: Id { "
            "value: 7 } }] }");
  EXPECT_EQ(fmt::format("{}", CancelReason::HolderUnwound), "HolderUnwound");
}

// An id is its slot index plus one, so index 0 gives id 1. The last accepted index is 0xFFFFFEFF,
// giving 0xFFFFFF00, and the next index up aborts.
TEST(Ids, SlotIndexLimits) {
  EXPECT_EQ(Id::from_index(0).as_u32(), 1u);
  EXPECT_EQ(Id::from_index(0xFFFFFEFFu).as_u32(), 0xFFFFFF00u);
  EXPECT_DEATH(Id::from_index(0xFFFFFF00u), "assertion failed: x < Self::MAX_U32");
  // The failure message reports the zero-based index, not the id: id 3 is index 2, hence "left:
  // 2".
  EXPECT_DEATH(Id::assert_singleton(Id::from_u32(3)), "left: 2");
}

TEST(Ids, EdgesAndTargets) {
  DatabaseKeyIndex key{kQuery3, Id::from_u32(1)};
  // A dependency on one key and a dependency on its whole table stay distinct, even though both
  // name the same ingredient.
  EXPECT_NE(DependencyIndex(key), DependencyIndex::for_table(kQuery3));
  EXPECT_NE((Edge{EdgeKind::Input, key}), (Edge{EdgeKind::Output, key}));
  EXPECT_EQ(DependencyIndex(key).key_index(), Id::from_u32(1));
  EXPECT_FALSE(DependencyIndex::for_table(kQuery3).key_index().has_value());
  // The kind is read back from the bits above 16: 0x70000 >> 16 is 7, which is no known kind.
  // Building the index from the raw number is accepted; asking for its kind aborts.
  EXPECT_DEATH(IngredientIndex::from_u32(0x70000).kind(), "Invalid ingredient kind 7");
  // Cycle order: ingredient first, then key.
  DatabaseKeyIndex other{IngredientIndex::make(IngredientKind::Query, 2), Id::from_u32(9)};
  // Table 2 sorts before table 3 although its key 9 is greater than key 1, so the key can only
  // break ties.
  EXPECT_LT(other, key);
}

TEST(Edges, SharingAndEmptyList) {
  QueryEdges empty;
  EXPECT_TRUE(empty.empty());
  // A default-made list and one built from an empty span share the same array, so having no edges
  // has a single representation.
  EXPECT_TRUE(empty.same_array(QueryEdges(std::span<const Edge>{})));
  Edge e[] = {{EdgeKind::Input, DependencyIndex::for_table(kQuery3)}};
  QueryEdges one(e);
  QueryEdges copy = one;
  EXPECT_TRUE(copy.same_array(one));
  // Copying a list shares its array and raises the count instead of duplicating the edges: `one`
  // and `copy` make two users.
  EXPECT_EQ(one.use_count(), 2u);
  QueryOrigin assigned = QueryOrigin::assigned({kQuery3, Id::from_u32(1)});
  int outputs = 0;
  // An assigned origin carries the key of the assigning query, but that key is not an output.
  // Neither this origin nor a base input may call the callback, so the counter stays 0.
  assigned.for_each_output([&](DependencyIndex) { ++outputs; });
  QueryOrigin::base_input().for_each_output([&](DependencyIndex) { ++outputs; });
  EXPECT_EQ(outputs, 0);
}

// The index arithmetic of the segmented vector with a first bucket of 1.
struct SegVecCase {
  uint32_t index;
  uint32_t bucket;
  // The index modulo the bucket size. A bucket starts at index 2^k - 1, so its first index lands
  // in the last slot and the rest wrap round: indices 3, 4, 5, 6 of bucket 2 go to slots 3, 0, 1,
  // 2.
  uint32_t slot;
};
// With a first bucket of 1, bucket k holds 2^k slots and covers indices 2^k - 1 to 2^(k+1) - 2.
// The table probes both ends of several buckets, where an off-by-one would show.
TEST(SegVec, IndexArithmeticTable) {
  const SegVecCase table[] = {
      {0, 0, 0}, // first value: bucket 0
      {1, 1, 1}, // bucket 1's first index takes its last slot
      {2, 1, 0}, // then slot 0
      {3, 2, 3}, // bucket 2: indices 3..6
      {4, 2, 0},
      {6, 2, 2},                            // bucket 2's last index
      {7, 3, 7},                            // bucket 3's first index
      {14, 3, 6},                           // bucket 3's last index
      {(1u << 30) - 1, 30, (1u << 30) - 1}, // bucket 30's first index
      {2147483646u, 30, (1u << 30) - 2},    // the last valid index
  };
  for (const auto &c : table) {
    SegVecLocation loc = seg_vec_locate(1, c.index);
    EXPECT_EQ(loc.bucket, c.bucket) << "index " << c.index;
    EXPECT_EQ(loc.slot, c.slot) << "index " << c.index;
    EXPECT_EQ(loc.bucket_size, 1u << c.bucket) << "index " << c.index;
  }
  // Buckets 0 to 30 hold 2^31 - 1 slots together, so 2147483646 is the last index. One more would
  // need bucket 31, and the message reports the bucket number and the bucket count, not the index
  // passed in.
  EXPECT_DEATH(seg_vec_locate(1, 2147483647u),
               "index out of bounds: the len is 31 but the index is 31");
  // Another first-bucket size: bucket k holds 4 * 2^k slots.
  EXPECT_EQ(seg_vec_locate(4, 0), (SegVecLocation{0, 0, 4}));
  EXPECT_EQ(seg_vec_locate(4, 3), (SegVecLocation{0, 3, 4}));
  // Bucket 1 covers indices 4 to 11 with 8 slots, and 4 modulo 8 is slot 4. Here a bucket's first
  // index lands in the middle, not in the last slot as with a first bucket of 1.
  EXPECT_EQ(seg_vec_locate(4, 4), (SegVecLocation{1, 4, 8}));
}

// `slot` creates storage on demand, while `find` only looks and returns null where nothing has
// been created yet.
TEST(SegVec, SlotsKeepTheirAddressesAndFindNeverAllocates) {
  SegVec<std::atomic<int *>> v;
  EXPECT_EQ(v.find(5), nullptr);
  std::atomic<int *> &s5 = v.slot(5);
  EXPECT_EQ(s5.load(), nullptr) << "slots start empty";
  // Touching 1000 indices forces many more buckets into being. The reference taken before must
  // still name the same slot afterwards, since callers may hold it while the vector grows.
  for (uint32_t i = 0; i < 1000; ++i)
    v.slot(i);
  EXPECT_EQ(&v.slot(5), &s5);
  EXPECT_EQ(v.find(5), &s5);
  // `reserve` hands out indices from its own counter, starting at 0; the slots touched above do
  // not move it.
  EXPECT_EQ(v.reserve(), 0u);
  EXPECT_EQ(v.reserve(), 1u);
}

TEST(Interner, EqualityRulesAndDenseIds) {
  toy::ToyDb db;
  auto &names = db.storage().names;
  Id foo = names.intern(db, "Foo");
  EXPECT_EQ(foo, Id::from_u32(1));
  EXPECT_EQ(names.intern(db, "FOO"), foo) << "case-insensitive type: one id";
  EXPECT_EQ(names.data(db, foo), "Foo") << "the first spelling stays";
  Id bar = names.intern(db, "bar");
  // The repeated "FOO" used up no id, so the next new value gets 2 and the size ends at 3, the
  // number of distinct values.
  EXPECT_EQ(bar, Id::from_u32(2));
  EXPECT_EQ(names.intern(db, "baz"), Id::from_u32(3));
  EXPECT_EQ(names.size(), 3u);

  InternTable<std::string> exact;
  EXPECT_NE(exact.intern("Foo"), exact.intern("FOO")) << "byte-exact type: two ids";
  // Asked without a key, the table reports no change since the start revision even though three
  // values have just been added.
  EXPECT_FALSE(names.maybe_changed_after(db, std::nullopt, Revision::start()));
}

// Eight threads intern the same 200 values and then one shared value, so equal values race on
// first insertion. The final size is 200 + 1 = 201; a lost race that still stored its value would
// raise it.
TEST(Interner, ConcurrentEqualValuesGetOneId) {
  InternTable<std::string> table;
  // Sized up front so that each thread writes only its own element and needs no lock. The
  // singleton id is a filler that every thread overwrites before the join.
  std::vector<Id> got(8, Id::singleton());
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        table.intern(fmt::format("v{}", i));
      got[t] = table.intern("shared");
    });
  for (auto &t : threads)
    t.join();
  for (Id id : got)
    EXPECT_EQ(id, got[0]);
  EXPECT_EQ(table.size(), 201u);
}

// A key that counts how often it is copied.
struct CopyCountedKey {
  static inline int copies = 0;
  int v;
  explicit CopyCountedKey(int x) : v(x) {}
  // Only this constructor counts. Moves go uncounted, and copy assignment is deleted so that no
  // copy can slip past the counter.
  CopyCountedKey(const CopyCountedKey &o) : v(o.v) { ++copies; }
  CopyCountedKey(CopyCountedKey &&o) noexcept : v(o.v) {}
  CopyCountedKey &operator=(const CopyCountedKey &) = delete;
  friend bool operator==(const CopyCountedKey &a, const CopyCountedKey &b) { return a.v == b.v; }
  // Hashes the same field that equality compares, as a hash table requires of equal keys.
  template <class H> friend H AbslHashValue(H h, const CopyCountedKey &k) {
    return H::combine(std::move(h), k.v);
  }
};

TEST(Interner, FindingAnInternedValueCopiesNothing) {
  // Derived queries with keys that are not ids intern the key on every fetch: finding a
  // key that is already there must not copy it.
  InternTable<CopyCountedKey> table;
  const CopyCountedKey key(7);
  // The counter is static and so shared by all keys; it is reset here to count only the copies
  // made by the calls below.
  CopyCountedKey::copies = 0;
  Id id = table.intern(key);
  EXPECT_EQ(CopyCountedKey::copies, 1) << "the first interning boxes one copy";
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(table.intern(key), id);
  EXPECT_EQ(CopyCountedKey::copies, 1) << "later look-ups copy nothing";
  // An equal temporary finds the existing entry and its id. The key 8 is new and gets id 2, since
  // the table holds only 7 so far.
  EXPECT_EQ(table.intern(CopyCountedKey(7)), id);
  EXPECT_EQ(table.intern(CopyCountedKey(8)), Id::from_u32(2))
      << "a moved value is boxed without a copy";
  EXPECT_EQ(CopyCountedKey::copies, 1);
  EXPECT_EQ(table.data(id).v, 7);
}

// A query's durability is the lowest among its reads and its change revision the highest. Reads of
// (HIGH, R3), (HIGH, R1) and (LOW, R2) therefore give LOW and R3. The R9 read came before the push
// and must not leak in.
TEST(LocalState, ReadsFoldAndEdgesKeepFirstPosition) {
  LocalState local;
  DatabaseKeyIndex q{kQuery3, Id::from_u32(1)};
  DatabaseKeyIndex input{IngredientIndex::make(IngredientKind::Input, 0), Id::from_u32(2)};
  local.report_query_read_and_unwind_if_cycle_resulted(input, Durability::LOW,
                                                       Revision::from_u64(9));
  EXPECT_FALSE(local.query_in_progress()) << "a read outside queries records nothing";
  {
    ActiveQueryGuard guard = local.push_active_query(q);
    local.report_query_read_and_unwind_if_cycle_resulted(input, Durability::HIGH,
                                                         Revision::from_u64(3));
    local.report_query_read_and_unwind_if_cycle_resulted(DependencyIndex::for_table(kQuery3),
                                                         Durability::HIGH, Revision::start());
    local.report_query_read_and_unwind_if_cycle_resulted(input, Durability::LOW,
                                                         Revision::from_u64(2));
    auto info = local.active_query();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->durability, Durability::LOW);
    EXPECT_EQ(info->changed_at, Revision::from_u64(3));
    ActiveQuery done = guard.complete();
    // Three reads leave two edges: `input` was read twice and keeps its first position, although
    // the second read still counted towards durability.
    ASSERT_EQ(done.edges().size(), 2u);
    EXPECT_EQ(done.edges()[0].target, DependencyIndex(input));
    QueryRevisions revs = done.revisions();
    EXPECT_EQ(revs.origin.kind, OriginKind::Derived);
    EXPECT_EQ(revs.origin.edges.input_outputs().size(), 2u);
  }
  EXPECT_EQ(local.depth(), 0u);
}

// A record reused for another query must forget every edge of the last one, whatever
// their number and however their slots collided; an input and an output of one target
// are two edges.
TEST(ActiveQueryEdges, ResetForgetsEveryEdgeAndKindsStayApart) {
  ActiveQuery q({kQuery3, Id::from_u32(1)});
  IngredientIndex other = IngredientIndex::make(IngredientKind::Tracked, 5);
  // The sizes grow, repeat and then shrink. An edge surviving from a round of 1000 would make the
  // first add of the same edge in a later round return false.
  for (uint32_t n : {3u, 40u, 1000u, 1000u, 5u}) {
    for (int round = 0; round < 2; ++round)
      for (uint32_t i = 1; i <= n; ++i) {
        bool fresh = round == 0;
        EXPECT_EQ(q.add_edge({EdgeKind::Input, DatabaseKeyIndex{kQuery3, Id::from_u32(i)}}), fresh)
            << n << " " << i;
        EXPECT_EQ(q.add_edge({EdgeKind::Output, DatabaseKeyIndex{kQuery3, Id::from_u32(i)}}),
                  fresh);
        // Ids spaced 64 apart in a second table share their low bits, which provokes collisions in
        // a lookup keyed on those bits.
        EXPECT_EQ(q.add_edge({EdgeKind::Input, DatabaseKeyIndex{other, Id::from_u32(i * 64)}}),
                  fresh);
      }
    ASSERT_EQ(q.edges().size(), 3 * n);
    EXPECT_TRUE(q.has_edge({EdgeKind::Output, DatabaseKeyIndex{kQuery3, Id::from_u32(n)}}));
    // The other table's keys were added as inputs only, so asking for the same target as an output
    // must fail.
    EXPECT_FALSE(q.has_edge({EdgeKind::Output, DatabaseKeyIndex{other, Id::from_u32(n * 64)}}));
    q.reset({kQuery3, Id::from_u32(2)});
    EXPECT_TRUE(q.edges().empty());
  }
  // Removing edges keeps the others known and lets the removed ones be added again.
  Edge a{EdgeKind::Input, DatabaseKeyIndex{kQuery3, Id::from_u32(7)}};
  Edge b{EdgeKind::Input, DatabaseKeyIndex{kQuery3, Id::from_u32(8)}};
  q.add_edge(a);
  q.add_edge(b);
  q.remove_edges(std::span<const Edge>(&a, 1));
  // After `a` is removed, `b` is still known and refused, while `a` counts as new and goes in
  // again, leaving two edges.
  EXPECT_FALSE(q.add_edge(b));
  EXPECT_TRUE(q.add_edge(a));
  // The copy must take over the knowledge of which edges exist along with the list, or it would
  // accept `a` a second time.
  ActiveQuery copy(q);
  EXPECT_FALSE(copy.add_edge(a));
  EXPECT_EQ(copy.edges().size(), 2u);
}

TEST(LocalState, ManyEdgesStayUniqueInOrder) {
  LocalState local;
  ActiveQueryGuard guard = local.push_active_query({kQuery3, Id::from_u32(1)});
  for (int round = 0; round < 2; ++round)
    for (uint32_t i = 1; i <= 100; ++i)
      local.report_query_read_and_unwind_if_cycle_resulted(
          DatabaseKeyIndex{kQuery3, Id::from_u32(i)}, Durability::HIGH, Revision::start());
  ActiveQuery done = guard.complete();
  ASSERT_EQ(done.edges().size(), 100u);
  // The second round over the same 100 keys adds nothing and reorders nothing. Keys start at 1, so
  // position i holds key i + 1.
  for (uint32_t i = 0; i < 100; ++i)
    EXPECT_EQ(done.edges()[i].target.raw_key(), i + 1);
}

// The second part of the result counts earlier calls with the same argument within the active
// query. The nested query starts at 0, and once its guard pops it the outer one goes on from 2 as
// if nothing had happened.
TEST(LocalState, DisambiguatorsCountPerQuery) {
  LocalState local;
  ActiveQueryGuard outer = local.push_active_query({kQuery3, Id::from_u32(1)});
  EXPECT_EQ(local.disambiguate(0).second, 0u);
  EXPECT_EQ(local.disambiguate(0).second, 1u);
  {
    ActiveQueryGuard inner = local.push_active_query({kQuery3, Id::from_u32(2)});
    EXPECT_EQ(local.disambiguate(0).second, 0u);
  }
  EXPECT_EQ(local.disambiguate(0).second, 2u);
}

// Every push is a new run, a recycled record's and the same key's again included; the
// run comes back when a nested query pops, and is lost once edges are removed.
TEST(LocalState, RunsAreNewOnEveryPush) {
  LocalState local;
  // Run 0 means that no run applies: here no query is active, and at the end the record has had an
  // edge removed.
  EXPECT_EQ(local.active_run(), 0u);
  uint64_t first = 0;
  {
    ActiveQueryGuard outer = local.push_active_query({kQuery3, Id::from_u32(1)});
    first = local.active_run();
    EXPECT_NE(first, 0u);
    {
      ActiveQueryGuard inner = local.push_active_query({kQuery3, Id::from_u32(2)});
      EXPECT_NE(local.active_run(), first);
    }
    EXPECT_EQ(local.active_run(), first);
  }
  ActiveQueryGuard again = local.push_active_query({kQuery3, Id::from_u32(1)});
  EXPECT_NE(local.active_run(), first);
  EXPECT_NE(local.active_run(), 0u);
  // Built directly with run 7, so that the 0 read at the end can only come from `remove_edges`.
  ActiveQuery q({kQuery3, Id::from_u32(1)}, 7);
  Edge e{EdgeKind::Input, DatabaseKeyIndex{kQuery3, Id::from_u32(7)}};
  q.add_edge(e);
  q.remove_edges(std::span<const Edge>(&e, 1));
  EXPECT_EQ(q.run(), 0u);
}

TEST(LocalState, OutputsAndUnbalancedPops) {
  LocalState local;
  DependencyIndex target =
      DatabaseKeyIndex{IngredientIndex::make(IngredientKind::Tracked, 0), Id::from_u32(4)};
  EXPECT_FALSE(local.is_output_of_active_query(target));
  // A death test runs its statement in a child process, so the abort leaves this `local` untouched
  // for the steps that follow.
  EXPECT_DEATH(local.disambiguate(0), "assertion failed: self.query_in_progress\\(\\)");
  ActiveQueryGuard g = local.push_active_query({kQuery3, Id::from_u32(1)});
  local.add_output(target);
  EXPECT_TRUE(local.is_output_of_active_query(target));
  // A guard remembers the depth its push reached. With `g` below, `g2` is at depth 2 and `g3` at
  // 3, so completing `g2` first finds depth 3 where it expects 2. Guards have to end in reverse
  // order of their pushes.
  EXPECT_DEATH(
      {
        ActiveQueryGuard g2 = local.push_active_query({kQuery3, Id::from_u32(2)});
        ActiveQueryGuard g3 = local.push_active_query({kQuery3, Id::from_u32(3)});
        g2.complete();
      },
      "left: 3\n right: 2");
  // While the stack is lent out, `local` can neither push nor lend again. It must be given back
  // before the end of the scope, where `g` still has its query to pop.
  auto stack = local.lend_query_stack();
  EXPECT_DEATH(local.push_active_query({kQuery3, Id::from_u32(9)}), "local stack taken");
  EXPECT_DEATH(local.lend_query_stack(), "query stack already taken");
  local.reclaim_query_stack(std::move(stack));
}

TEST(LocalState, ReadDebugEvent) {
  // The sink has to accept Debug, the level of the event. It is process-wide, so it is removed
  // again before the check to keep it out of other tests.
  auto sink = std::make_shared<TestLogSink>(Level::Debug);
  set_log_sink(sink);
  LocalState local;
  local.report_query_read_and_unwind_if_cycle_resulted(DependencyIndex::for_table(kQuery3),
                                                       Durability::HIGH, Revision::start());
  set_log_sink(nullptr);
  // The event is written even though no query is active and the read itself records nothing.
  EXPECT_EQ(sink->count_containing(
                "report_query_read_and_unwind_if_cycle_resulted(input=DependencyIndex { "
                "ingredient_index: IngredientIndex(262147), key_index: None }, "
                "durability=Durability(2), changed_at=R1)"),
            1u);
}

} // namespace
} // namespace kestrine::incr
