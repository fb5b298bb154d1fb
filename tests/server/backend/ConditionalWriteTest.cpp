// Read-modify-write of user data without lost updates: a write names the versions it read and
// is refused with a conflict when another writer came first; the writer reads again and retries.

#include <atomic>
#include <thread>
#include <vector>

#include "server/backend/LoopbackBackend.h"

namespace quorvana::server::testing {
namespace {

// Each test gets a backend and a store of its own, so key versions start afresh and no other
// test's writes can cause a conflict.
class ConditionalWrites : public LoopbackBackend {};

TEST_F(ConditionalWrites, AStaleVersionIsRefusedAndAFreshOneWritten) {
  const auto login = post("/backend/login/custom", {{"customId", "writer"}, {"createAccount", true}});
  const std::string session = login.body.value("sessionToken", "");
  // An expected version of 0 means the key must not exist yet, so this write can only create
  // "Wins".
  const auto created = post("/backend/userData/update", {{"data", {{"Wins", "0"}}}, {"expectedVersions", {{"Wins", 0}}}}, session);
  ASSERT_EQ(created.status, 200) << created.body.dump();
  // The version is taken from the reply, not assumed. The default of 0 makes a reply without one
  // fail the check below.
  const auto version = created.body["versions"].value("Wins", 0);
  EXPECT_GT(version, 0);
  EXPECT_EQ(post("/backend/userData/update", {{"data", {{"Wins", "5"}}}, {"expectedVersions", {{"Wins", 0}}}}, session).status, 409)
      << "\"must not exist yet\" fails once it exists";
  ASSERT_EQ(post("/backend/userData/update", {{"data", {{"Wins", "1"}}}, {"expectedVersions", {{"Wins", version}}}}, session).status,
            200);
  // The accepted write moved the entry from version to version + 1, so naming version again is
  // stale. The read below proves that "9" never landed: the value is still "1" and the version
  // rose by exactly one.
  const auto stale = post("/backend/userData/update", {{"data", {{"Wins", "9"}}}, {"expectedVersions", {{"Wins", version}}}}, session);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body.value("error", ""), "version_conflict");
  const auto read = post("/backend/userData/get", {{"keys", {"Wins"}}}, session);
  EXPECT_EQ(read.body["data"]["Wins"].value("value", ""), "1");
  EXPECT_EQ(read.body["data"]["Wins"].value("version", 0), version + 1);
  // A negative version is a malformed request (400), not a lost race (409), so a client must not
  // retry it.
  EXPECT_EQ(post("/backend/userData/update", {{"data", {{"Wins", "2"}}}, {"expectedVersions", {{"Wins", -1}}}}, session).status, 400);
}

TEST_F(ConditionalWrites, AThousandConcurrentIncrementsOfOneKeyEndAtExactlyAThousand) {
  const auto login = post("/backend/login/custom", {{"customId", "counter"}, {"createAccount", true}});
  const std::string session = login.body.value("sessionToken", "");
  // Without expectedVersions the write is unconditional, which is enough to seed the counter
  // before any writer runs.
  ASSERT_EQ(post("/backend/userData/update", {{"data", {{"Counter", "0"}}}}, session).status, 200);
  constexpr int kWriters = 40, kEach = 25;
  std::atomic<int> failures{0}, conflicts{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        bool done = false;
        // The bound turns endless losing into a counted failure instead of a hang. A failed read
        // uses up an attempt too.
        for (int attempt = 0; attempt < 500 && !done; ++attempt) {
          const auto read = post("/backend/userData/get", {{"keys", {"Counter"}}}, session);
          if (read.status != 200) continue;
          const auto& entry = read.body["data"]["Counter"];
          const int value = std::stoi(entry.value("value", "0"));
          // The value and the version come from the same read, which is what prevents a lost
          // update. If two writers read 7 at version 9, both send 8 for version 9; one is written,
          // the other gets 409, reads 8 at version 10 and sends 9.
          const auto wrote = post("/backend/userData/update",
                                  {{"data", {{"Counter", std::to_string(value + 1)}}},
                                   {"expectedVersions", {{"Counter", entry.value("version", 0)}}}},
                                  session);
          done = wrote.status == 200;
          if (wrote.status == 409) ++conflicts;
        }
        if (!done) ++failures;
      }
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures.load(), 0);
  const auto read = post("/backend/userData/get", {{"keys", {"Counter"}}}, session);
  EXPECT_EQ(read.body["data"]["Counter"].value("value", ""), std::to_string(kWriters * kEach));
  // Without a single conflict the exact total would prove nothing, since the writers might have
  // run one after another.
  EXPECT_GT(conflicts.load(), 0) << "the writers really raced";
}

}  // namespace
}  // namespace quorvana::server::testing
