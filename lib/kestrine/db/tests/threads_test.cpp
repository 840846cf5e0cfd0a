// Writes under snapshots: a change of an input waits for every snapshot to be dropped,
// and cancels the queries running on them.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "kestrine/db/database.h"
#include "kestrine/db/storage.h"
#include "test_db.h"

namespace kestrine::db {
namespace {

using namespace std::chrono_literals;

// The write runs on its own thread because it waits for the snapshot held here; made on this
// thread, it would wait for itself forever.
TEST(DatabaseThreads, SnapshotBlocksInputChangeUntilDropped) {
  Database db;
  db.set_env_options(EnvOptions{});
  std::unique_ptr<Database> snap(new Database(db.snapshot()));
  std::atomic<bool> written{false};
  std::thread writer([&] {
    db.set_env_options(EnvOptions{CompilerVersion::Delphi11, Platform::Win64, {}, {}});
    written = true;
  });
  // The snapshot still sees the old input and the writer still waits.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(written.load());
  EXPECT_EQ(snap->env_options().compiler_version, CompilerVersion::Delphi12);
  // Has to come before the join: the writer cannot finish while the snapshot lives, so joining
  // first would hang.
  snap.reset();
  writer.join();
  EXPECT_TRUE(written.load());
  EXPECT_EQ(db.env_options().compiler_version, CompilerVersion::Delphi11);
}

TEST(DatabaseThreads, WriteCancelsQueriesOnOtherHandles) {
  Database db;
  std::promise<void> running;
  std::shared_ptr<Database> snap(new Database(db.snapshot()));
  std::future<bool> cancelled =
      std::async(std::launch::async, [snap = std::move(snap), &running]() mutable {
        bool was_cancelled = false;
        try {
          testing::in_query(*snap, 1, [&] {
            // Signals from inside the query, so that the write starts with the query already on
            // the stack. The loop that follows has no exit but the Cancelled exception.
            running.set_value();
            for (;;) {
              snap->unwind_if_cancelled();
              std::this_thread::yield();
            }
          });
        } catch (const incr::Cancelled &) {
          was_cancelled = true;
        }
        snap.reset(); // drop the snapshot so that the writer goes on
        return was_cancelled;
      });
  running.get_future().wait();
  db.set_project_group(ProjectGroup{});
  EXPECT_TRUE(cancelled.get());
  EXPECT_TRUE(db.project_group().projects.empty());
}

TEST(DatabaseThreads, EqualValuesInternedAtOnceGetOneId) {
  Database db;
  constexpr int kNames = 2000;
  std::vector<std::vector<SymNameId>> ids(4);
  {
    std::vector<std::unique_ptr<Database>> snaps;
    for (size_t t = 0; t < ids.size(); ++t)
      snaps.emplace_back(new Database(db.snapshot()));
    std::vector<std::thread> threads;
    // Each thread interns through its own snapshot and fills just its own `ids[t]`, so the lists
    // need no lock.
    for (size_t t = 0; t < ids.size(); ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < kNames; ++i)
          ids[t].push_back(snaps[t]->intern_sym_name(CompactText(fmt::format("Name{}", i))));
      });
    for (auto &th : threads)
      th.join();
  }
  for (size_t t = 1; t < ids.size(); ++t)
    EXPECT_EQ(ids[t], ids[0]);
  // The 8,000 calls of the four threads leave 2,000 entries, one for each name.
  EXPECT_EQ(db.storage().sym_name_table.size(), static_cast<uint32_t>(kNames));
}

} // namespace
} // namespace kestrine::db
