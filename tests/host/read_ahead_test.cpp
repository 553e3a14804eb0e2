// Listing ahead against a fake listing: the window that bounds how far the
// workers run ahead, what the search passes over being dropped, a listing
// read ahead handed on whole (taken before its directory would be
// entered), a directory a worker is still at, and
// subdirectories listed in advance, or being listed, taken over without a
// second listing.
#include "host/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/skip_patterns.h"

namespace {

// Every directory lists two subdirectories, "<name>.1" and "<name>.2", and
// a file, but "links" a link to a directory and a subdirectory; a directory
// in `held` is not answered until it is let go.
struct FakeListing {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, int> calls;
  std::map<std::string, std::string> taken;  // what each listing was to keep; "*" for all
  std::set<std::string> held;
  std::set<std::string> waiting;   // held directories a worker is at
  std::atomic<bool> waits = true;  // whether a worker's listing waited for the disk

  bool List(const std::string& path, host::CollectedListing* listing, const char* keep) {
    std::unique_lock<std::mutex> lock(mutex);
    ++calls[path];
    taken[path] = keep ? keep : "*";
    if (held.count(path)) {
      waiting.insert(path);
      changed.notify_all();
      changed.wait(lock, [&] { return !held.count(path); });
      waiting.erase(path);
    }
    changed.notify_all();
    lock.unlock();
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name == "links") {
      const host::DirectoryIdentity up{1, 2};
      listing->Add("back", 4, true, &up);
      listing->Add("real", 4, true, nullptr);
      return true;
    }
    for (const std::string& child : {name + ".1", name + ".2"})
      listing->Add(child.c_str(), child.size(), true, nullptr);
    listing->Add("a file", 6, false, nullptr);
    return true;
  }

  int Calls(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    return calls.count(path) ? calls[path] : 0;
  }
  std::string Taken(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    return taken.count(path) ? taken[path] : "";
  }
  std::size_t TotalCalls() {
    std::lock_guard<std::mutex> lock(mutex);
    std::size_t total = 0;
    for (const auto& [path, count] : calls) total += static_cast<std::size_t>(count);
    return total;
  }
  void LetGo(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    held.erase(path);
    changed.notify_all();
  }
  bool WaitUntilAt(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [&] { return waiting.count(path); });
  }
};
FakeListing fake;

// Waits for a condition on the load, never for a time; false when it has
// not come in a minute.
bool WaitForLoad(const std::function<bool(const host::ReadAheadLoad&)>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition(host::ReadAheadLoadNow())) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<std::string> handedOn;
void Collect(const char* name, std::size_t length, bool isDirectory,
             const host::DirectoryIdentity*) {
  handedOn.push_back(std::string(name, length) + (isDirectory ? "/" : ""));
}

// The search's listings that start the workers: more than enough, each of which
// (for the fake) waited for the disk.
void StartWorkers() {
  for (int i = 0; i < 40; ++i) ASSERT_FALSE(host::ReadAheadServe(nullptr, Collect));
}

// As a host lists a directory it has entered: its listing taken first.
bool Serve(const char* path) {
  host::ReadAheadTakeBeforeEntering(path);
  return host::ReadAheadServe(path, Collect);
}

// Paths as the search keeps them: one pointer each, valid for the whole
// run.
std::deque<std::string> pathTexts;
const char* KeptPath(const std::string& path) { return pathTexts.emplace_back(path).c_str(); }
std::vector<const char*> Paths(const std::string& prefix, int count) {
  std::vector<const char*> paths;
  for (int i = 0; i < count; ++i) paths.push_back(KeptPath(prefix + std::to_string(i)));
  return paths;
}

TEST(ReadAhead, NothingIsListedBeforeTheWorkersStart) {
  const std::vector<const char*> paths = Paths("/early", 4);
  host::ReadAheadExpect(paths.data(), paths.size(), nullptr, false, "");
  EXPECT_FALSE(Serve(paths[0]));
  EXPECT_EQ(fake.TotalCalls(), 0u);
  EXPECT_EQ(host::ReadAheadLoadNow().started, 0u);
}

TEST(ReadAhead, TheWindowBoundsHowFarAheadTheWorkersRun) {
  StartWorkers();
  const std::vector<const char*> paths = Paths("/wide/d", 2000);
  host::ReadAheadExpect(paths.data(), paths.size(), nullptr, false, "");
  // Once as many listings as the window holds are waiting, no worker is at
  // anything and none can start: the figures are final.
  ASSERT_TRUE(WaitForLoad([](const host::ReadAheadLoad& load) {
    return load.inFlight == 0 && load.started >= host::kReadAheadWindow;
  }));
  EXPECT_EQ(host::ReadAheadLoadNow().started, host::kReadAheadWindow);
  EXPECT_EQ(fake.TotalCalls(), host::kReadAheadWindow);
  // Taking one makes room for one more.
  ASSERT_TRUE(Serve(paths[0]));
  ASSERT_TRUE(WaitForLoad([](const host::ReadAheadLoad& load) {
    return load.inFlight == 0 && load.started == host::kReadAheadWindow;
  }));
  EXPECT_EQ(fake.TotalCalls(), host::kReadAheadWindow + 1);
}

TEST(ReadAhead, HandsOnAListingReadAheadAndDropsWhatTheSearchPassedOver) {
  StartWorkers();
  const std::vector<const char*> level = Paths("/a", 10);
  host::ReadAheadExpect(level.data(), level.size(), nullptr, false, "");
  ASSERT_TRUE(WaitForLoad(
      [](const host::ReadAheadLoad& load) { return load.inFlight == 0 && load.started == 10; }));
  const std::size_t bytesOfTen = host::ReadAheadLoadNow().heldBytes;

  // The search comes to /a5: /a0 to /a4 are behind it for good.
  handedOn.clear();
  ASSERT_TRUE(Serve(level[5]));
  EXPECT_EQ(handedOn, (std::vector<std::string>{"a5.1/", "a5.2/", "a file"}));
  EXPECT_EQ(host::ReadAheadLoadNow().started, 4u);
  EXPECT_EQ(host::ReadAheadLoadNow().heldBytes, bytesOfTen / 10 * 4);

  // A level below /a5, then back up to /a7: the level below and /a6 go.
  const std::vector<const char*> below = Paths("/a5/b", 3);
  host::ReadAheadExpect(below.data(), below.size(), nullptr, false, "");
  ASSERT_TRUE(WaitForLoad(
      [](const host::ReadAheadLoad& load) { return load.inFlight == 0 && load.started == 7; }));
  ASSERT_TRUE(Serve(level[7]));
  EXPECT_EQ(host::ReadAheadLoadNow().started, 2u);
  // A directory passed over is never handed on, nor listed again.
  EXPECT_FALSE(Serve(level[6]));
  for (const char* path : level) EXPECT_EQ(fake.Calls(path), 1) << path;
}

// A host takes a directory's listing before it would enter it: one read
// ahead is then handed on when the host lists, one that was not is left
// to the host, and each taken listing is the directory's own.
TEST(ReadAhead, AListingIsTakenBeforeTheDirectoryIsEntered) {
  StartWorkers();
  const std::vector<const char*> level = Paths("/t", 4);
  host::ReadAheadExpect(level.data(), level.size(), nullptr, false, "");
  ASSERT_TRUE(WaitForLoad(
      [](const host::ReadAheadLoad& load) { return load.inFlight == 0 && load.started == 4; }));

  ASSERT_TRUE(host::ReadAheadTakeBeforeEntering(level[1]));
  EXPECT_EQ(host::ReadAheadLoadNow().started, 2u);  // /t0 passed over, /t1 taken
  handedOn.clear();
  ASSERT_TRUE(host::ReadAheadServe(level[1], Collect));
  EXPECT_EQ(handedOn, (std::vector<std::string>{"t1.1/", "t1.2/", "a file"}));

  // Taken, but the host did not list it (it could not enter it): the next
  // directory hands on its own listing.
  ASSERT_TRUE(host::ReadAheadTakeBeforeEntering(level[2]));
  ASSERT_TRUE(host::ReadAheadTakeBeforeEntering(level[3]));
  handedOn.clear();
  ASSERT_TRUE(host::ReadAheadServe(level[3], Collect));
  EXPECT_EQ(handedOn, (std::vector<std::string>{"t3.1/", "t3.2/", "a file"}));
  EXPECT_EQ(host::ReadAheadLoadNow().started, 0u);

  // Never expected: the host enters and lists it itself.
  const char* elsewhere = KeptPath("/elsewhere");
  EXPECT_FALSE(host::ReadAheadTakeBeforeEntering(elsewhere));
  EXPECT_FALSE(host::ReadAheadServe(elsewhere, Collect));
  for (const char* path : level) EXPECT_EQ(fake.Calls(path), 1) << path;
  EXPECT_EQ(fake.Calls("/elsewhere"), 0);
}

// The search waits for a directory a worker is still at, rather than list
// it a second time.
TEST(ReadAhead, ADirectoryAWorkerIsStillAtIsWaitedFor) {
  fake.held.insert("/slow0");
  StartWorkers();
  const std::vector<const char*> level = Paths("/slow", 2);
  host::ReadAheadExpect(level.data(), level.size(), nullptr, false, "");
  ASSERT_TRUE(fake.WaitUntilAt("/slow0"));
  std::thread letGo([] {
    WaitForLoad([](const host::ReadAheadLoad& load) { return load.searchWaiting; });
    fake.LetGo("/slow0");
  });
  handedOn.clear();
  EXPECT_TRUE(Serve(level[0]));
  letGo.join();
  EXPECT_EQ(handedOn, (std::vector<std::string>{"slow0.1/", "slow0.2/", "a file"}));
  EXPECT_EQ(fake.Calls("/slow0"), 1);
  ASSERT_TRUE(Serve(level[1]));
  EXPECT_EQ(fake.Calls("/slow1"), 1);
}

// Workers whose listings stop waiting for the disk pause; they go on once
// the search's own listings wait again.
TEST(ReadAhead, WorkersPauseWhileNothingIsWaitedFor) {
  // Listing ahead as it starts by itself: VTRAIL_READ_AHEAD=always, as the
  // threads' suites set it, never pauses.
  unsetenv("VTRAIL_READ_AHEAD");
  StartWorkers();
  fake.waits = false;
  const std::vector<const char*> level = Paths("/warm", 1000);
  host::ReadAheadExpect(level.data(), level.size(), nullptr, false, "");
  ASSERT_TRUE(WaitForLoad(
      [](const host::ReadAheadLoad& load) { return load.paused && load.inFlight == 0; }));
  const std::size_t listedBeforePause = fake.TotalCalls();
  EXPECT_LT(host::ReadAheadLoadNow().started, level.size());
  // The search lists on by itself meanwhile; its listings wait again (the
  // fake's do), and the workers go on.
  fake.waits = true;
  for (int i = 0; i < 40; ++i) host::ReadAheadServe(nullptr, Collect);
  ASSERT_TRUE(WaitForLoad([](const host::ReadAheadLoad& load) { return !load.paused; }));
  ASSERT_TRUE(WaitForLoad([listedBeforePause](const host::ReadAheadLoad&) {
    return fake.TotalCalls() > listedBeforePause;
  }));
  host::ReadAheadForget();
}

// Where the search lists the matching subdirectories too, the workers list
// them in advance; the level that names them takes them over listed.
TEST(ReadAhead, SubdirectoriesListedInAdvanceAreNeverListedTwice) {
  StartWorkers();
  const std::vector<const char*> level = Paths("/p", 2);
  host::ReadAheadExpect(level.data(), level.size(), nullptr, true, "");
  ASSERT_TRUE(WaitForLoad([](const host::ReadAheadLoad& load) {
    return load.inFlight == 0 && load.started == 2 && load.prelisted == 4;
  }));
  ASSERT_TRUE(Serve(level[0]));
  const std::vector<const char*> below = {KeptPath("/p0/p0.1"), KeptPath("/p0/p0.2")};
  host::ReadAheadExpect(below.data(), below.size(), nullptr, false, "");
  EXPECT_EQ(host::ReadAheadLoadNow().prelisted, 2u);
  handedOn.clear();
  ASSERT_TRUE(Serve(below[1]));
  EXPECT_EQ(handedOn, (std::vector<std::string>{"p0.2.1/", "p0.2.2/", "a file"}));
  EXPECT_EQ(fake.Calls("/p0/p0.1"), 1);
  EXPECT_EQ(fake.Calls("/p0/p0.2"), 1);
}

// A subdirectory still being listed in advance when the level that names
// it comes is waited for, and listed once.
TEST(ReadAhead, ASubdirectoryStillListedInAdvanceIsWaitedFor) {
  fake.held.insert("/w0/w0.1");
  StartWorkers();
  const std::vector<const char*> level = Paths("/w", 1);
  host::ReadAheadExpect(level.data(), level.size(), nullptr, true, "");
  ASSERT_TRUE(fake.WaitUntilAt("/w0/w0.1"));
  ASSERT_TRUE(Serve(level[0]));
  const std::vector<const char*> below = {KeptPath("/w0/w0.1"), KeptPath("/w0/w0.2")};
  host::ReadAheadExpect(below.data(), below.size(), nullptr, false, "");
  std::thread letGo([] {
    WaitForLoad([](const host::ReadAheadLoad& load) { return load.searchWaiting; });
    fake.LetGo("/w0/w0.1");
  });
  handedOn.clear();
  EXPECT_TRUE(Serve(below[0]));
  letGo.join();
  EXPECT_EQ(handedOn, (std::vector<std::string>{"w0.1.1/", "w0.1.2/", "a file"}));
  ASSERT_TRUE(Serve(below[1]));
  EXPECT_EQ(fake.Calls("/w0/w0.1"), 1);
  EXPECT_EQ(fake.Calls("/w0/w0.2"), 1);
  host::ReadAheadForget();
}

// Subdirectories are listed in advance up to their room and no further:
// none is dropped to make room, which would have it listed twice.
TEST(ReadAhead, ListingsInAdvanceStopAtTheirRoom) {
  StartWorkers();
  const std::vector<const char*> level = Paths("/r", 3000);
  host::ReadAheadExpect(level.data(), level.size(), nullptr, true, "");
  // Each directory taken makes room for one more in the window, whose two
  // subdirectories are then listed in advance, until their room is full.
  const std::size_t room = host::kPrelistedRoom;
  for (std::size_t taken = 0;; ++taken) {
    const std::size_t expected = std::min(room, 2 * (host::kReadAheadWindow + taken));
    ASSERT_TRUE(WaitForLoad([expected](const host::ReadAheadLoad& load) {
      return load.inFlight == 0 && load.started == host::kReadAheadWindow &&
             load.prelisted == expected;
    })) << taken;
    if (taken > room / 2) break;
    ASSERT_TRUE(Serve(level[taken]));
  }
  const std::size_t listed = fake.TotalCalls();
  // The search comes to the first subdirectories: each is taken over, and
  // makes room for one more.
  const std::vector<const char*> below = {KeptPath("/r0/r0.1"), KeptPath("/r0/r0.2")};
  host::ReadAheadExpect(below.data(), below.size(), nullptr, false, "");
  ASSERT_TRUE(WaitForLoad([](const host::ReadAheadLoad& load) {
    return load.inFlight == 0 && load.prelisted == host::kPrelistedRoom;
  }));
  EXPECT_EQ(fake.TotalCalls(), listed + 2);
  for (const char* path : below) {
    EXPECT_TRUE(Serve(path));
    EXPECT_EQ(fake.Calls(path), 1) << path;
  }
  host::ReadAheadForget();
}

// Links are left to the search, which passes over those that lead back
// into its path: none is listed in advance.
TEST(ReadAhead, LinksAreNotListedInAdvance) {
  StartWorkers();
  const std::vector<const char*> level = {KeptPath("/links")};
  host::ReadAheadExpect(level.data(), level.size(), nullptr, true, "");
  ASSERT_TRUE(WaitForLoad([](const host::ReadAheadLoad& load) {
    return load.inFlight == 0 && load.started == 1 && load.prelisted == 1;
  }));
  EXPECT_EQ(fake.Calls("/links/real"), 1);
  EXPECT_EQ(fake.Calls("/links/back"), 0);
  host::ReadAheadForget();
}

// Only the subdirectories the search will take at the level below are
// listed in advance: those whose names contain its abbreviation. The
// listing of an expected directory keeps only those; one listed in advance
// keeps everything, since what the search will take of it is not known
// yet.
TEST(ReadAhead, OnlySubdirectoriesTheSearchTakesAreListedInAdvance) {
  StartWorkers();
  const std::vector<const char*> level = Paths("/m", 1);
  host::ReadAheadExpect(level.data(), level.size(), "0.2", true, "");
  ASSERT_TRUE(WaitForLoad([](const host::ReadAheadLoad& load) {
    return load.inFlight == 0 && load.started == 1 && load.prelisted == 1;
  }));
  EXPECT_EQ(fake.Calls("/m0/m0.1"), 0);
  EXPECT_EQ(fake.Calls("/m0/m0.2"), 1);
  EXPECT_EQ(fake.Taken("/m0"), "0.2");
  EXPECT_EQ(fake.Taken("/m0/m0.2"), "*");
  host::ReadAheadForget();
}

// A directory the configuration says never to search is never listed in
// advance either.
TEST(ReadAhead, SkippedSubdirectoriesAreNeverListedInAdvance) {
  host::SkipDirectoriesMatching({"s0.2"});
  StartWorkers();
  const std::vector<const char*> level = Paths("/s", 1);
  host::ReadAheadExpect(level.data(), level.size(), nullptr, true, "");
  ASSERT_TRUE(WaitForLoad([](const host::ReadAheadLoad& load) {
    return load.inFlight == 0 && load.started == 1 && load.prelisted == 1;
  }));
  EXPECT_EQ(fake.Calls("/s0/s0.1"), 1);
  EXPECT_EQ(fake.Calls("/s0/s0.2"), 0);
  host::SkipDirectoriesMatching({});
  host::ReadAheadForget();
}

}  // namespace

// The host services listing ahead needs, given by the fake.
namespace host {

const char kPathSeparator = '/';
const bool kNamesKeepCase = true;

bool ListDirectoryAt(const char* path, CollectedListing* listing, const char* taken) {
  return fake.List(path, listing, taken);
}

bool ListingsWaited(int) { return true; }
uint64_t WaitMark() { return 0; }
bool WaitedSince(uint64_t) { return fake.waits; }

bool StartWorkerThread(void (*run)()) {
  std::thread(run).detach();
  return true;
}

}  // namespace host
