#include "host/read_ahead.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "host/ascii.h"
#include "host/skip_patterns.h"

// The search lists directories depth first: the candidates of each level
// it ranks, in order, each one's subtree before the next. So the expected
// directories form a stack of batches, one per ranked level, the newest on
// top; the search always wants the next directory of the top batch, or of
// the batch below once the top one is done. Workers take from the top too.
// When the search takes a directory, every batch above its own and every
// directory before it in its batch are behind the search for good.

namespace host {

void CollectedListing::Add(const char* name, std::size_t length, bool isDirectory,
                           const DirectoryIdentity* linkTarget) {
  if (linkTarget) linkTargets.push_back(*linkTarget);
  entries.push_back({static_cast<uint32_t>(text.size()), static_cast<uint32_t>(length), isDirectory,
                     linkTarget != nullptr});
  text.insert(text.end(), name, name + length + 1);
}

void CollectedListing::HandOn(ListingSink sink, const char* taken) const {
  const std::string_view fragment = taken ? taken : "";
  std::size_t links = 0;
  for (const Entry& entry : entries) {
    const char* name = text.data() + entry.offset;
    const DirectoryIdentity* linkTarget = entry.isLink ? &linkTargets[links++] : nullptr;
    if (taken && !ascii::ContainsLowered(name, entry.length, fragment)) continue;
    sink(name, entry.length, entry.isDirectory, linkTarget);
  }
}

void CollectedListing::Clear() {
  text.clear();
  entries.clear();
  linkTargets.clear();
}

namespace {

// Enough threads to keep a solid-state or network disk's queue full.
constexpr int kWorkers = 16;
// Listings started or waiting to be taken (kReadAheadWindow), and the
// bytes they hold: the bounds on how far ahead of the search the workers
// run.
constexpr std::size_t kWindow = kReadAheadWindow;
constexpr std::size_t kWindowBytes = 32u << 20;
// The workers start once the search has listed this many directories and
// waited for the disk while doing so: a short search, or one whose
// directories are all in memory, starts no thread, since the threads would
// only take processor time from the search.
constexpr int kListingsPerLook = 16;
// The workers pause once fewer than a quarter of their last so many
// listings waited for the disk: the directories are in memory, where the
// search alone lists faster than with threads beside it. Every fourth
// listing of each worker is measured, which is what a look weighs: asking
// the kernel costs a system call, on every listing about as much as the
// listing's own bookkeeping.
constexpr int kWorkerListingsPerLook = 64;
constexpr int kMeasuredEvery = 4;
constexpr std::size_t kPrelistedBytes = 16u << 20;

enum class JobState { kListing, kListed, kFailed };

struct Job {
  const char* path;
  JobState state = JobState::kListing;
  std::size_t nextToWarm = 0;         // the listing's entry whose reading comes next
  bool abandoned = false;             // dropped while a worker lists it: the worker frees it
  bool subdirectoriesFollow = false;  // its batch's (see Batch)
  CollectedListing listing;
};

// A job exists from when a worker starts on its directory, so that what a
// batch costs before that is its two pointers a directory.
struct Batch {
  std::vector<const char*> paths;
  std::vector<Job*> jobs;  // null: not started, or behind the search
  std::size_t passed = 0;  // jobs before this one are behind the search
  std::size_t nextToStart = 0;
  // Whether the search lists the matching subdirectories of these
  // directories too. Their subdirectories are then listed in advance, once
  // a worker has found them: the search will ask for those that match as
  // soon as it ranks them, too late to wait for the disk then.
  bool subdirectoriesFollow = false;
  // What the names in their listings must contain, lower-cased, for the
  // search to take them (and to list them in advance); empty for every
  // name. Their listings keep only those.
  std::string taken;
  std::size_t nextToWarm = 0;  // the job whose subdirectories are read next
};

// What a worker does next: list a job for the search, or a subdirectory of
// one before the search has ranked it (whole, since what the search will
// take of it is not known yet).
struct Task {
  Job* job = nullptr;
  std::string taken;  // the job's batch's
  std::string warmPath;
};

// VTRAIL_READ_AHEAD=off turns listing ahead off; =always starts the
// workers whether or not the search waits for the disk (the tests compare
// both ways).
enum class Setting { kUnread, kOff, kWhenWaiting, kAlways };

struct ReadAhead {
  std::mutex mutex;
  std::condition_variable workReady;
  std::condition_variable allIdle;
  std::condition_variable jobDone;   // a job the search waits for is listed
  const Job* awaited = nullptr;      // the job the search waits for
  std::atomic<bool> paused = false;  // read by the search without the lock
  int workerListings = 0;            // since the last look
  int workerMeasured = 0;            // of those
  int workerWaits = 0;               // of those measured
  int inFlight = 0;                  // tasks a worker is at
  std::vector<Batch> batches;        // the newest last
  std::string prefix;
  std::size_t started = 0;  // listing, listed or failed, not yet taken or dropped
  std::size_t heldBytes = 0;
  // Subdirectories listed in advance, by prefix and path as the search
  // will name them, until a job takes them over.
  std::unordered_map<std::string, CollectedListing> prelisted;
  std::size_t prelistedBytes = 0;
  // Subdirectories a worker is listing in advance right now, by the same
  // key, each with the job that takes its listing over once the search has
  // come to expect it meanwhile (null until then).
  std::unordered_map<std::string, Job*> warming;
  bool workersStarted = false;
  Setting setting = Setting::kUnread;
  int listings = 0;  // by the search, until the workers start
};

ReadAhead& state() {
  static ReadAhead* readAhead = new ReadAhead;  // never destroyed: workers outlive main
  return *readAhead;
}

std::size_t BytesOf(const CollectedListing& listing) {
  return listing.text.size() + listing.entries.size() * sizeof(CollectedListing::Entry) +
         listing.linkTargets.size() * sizeof(DirectoryIdentity);
}

// With the lock held.
void Drop(ReadAhead& ra, Job* job) {
  switch (job->state) {
    case JobState::kListing:
      job->abandoned = true;
      return;
    case JobState::kListed:
      ra.heldBytes -= BytesOf(job->listing);
      --ra.started;
      break;
    case JobState::kFailed:
      --ra.started;
      break;
    default:
      break;
  }
  delete job;
}

void DropBatch(ReadAhead& ra, Batch& batch, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (batch.jobs[i]) Drop(ra, batch.jobs[i]);
    batch.jobs[i] = nullptr;
  }
}

// The next subdirectory of the batch's listed jobs to read in advance, in
// the order the search will come to them. Links are left to the search: it
// passes over those that lead back into its path, and what is listed in
// advance and never taken only crowds out what would be. So is anything
// beyond the room for listings kept in advance, which is never made by
// dropping one: the search would list it again. With the lock held.
bool NextToWarm(ReadAhead& ra, Batch& batch, Task* task) {
  if (!batch.subdirectoriesFollow) return false;
  if (ra.prelisted.size() + ra.warming.size() >= kPrelistedRoom ||
      ra.prelistedBytes >= kPrelistedBytes)
    return false;
  if (batch.nextToWarm < batch.passed) batch.nextToWarm = batch.passed;
  for (; batch.nextToWarm < batch.jobs.size(); ++batch.nextToWarm) {
    Job* job = batch.jobs[batch.nextToWarm];
    if (!job || job->state != JobState::kListed) {
      if (job && job->state == JobState::kFailed) continue;
      return false;  // its turn comes first
    }
    const CollectedListing& listing = job->listing;
    while (job->nextToWarm < listing.entries.size()) {
      const CollectedListing::Entry& entry = listing.entries[job->nextToWarm++];
      const char* name = listing.text.data() + entry.offset;
      if (!entry.isDirectory || entry.isLink || ascii::IsDotName(name, entry.length)) continue;
      // Only what the search takes as a candidate of the level below.
      if (!batch.taken.empty() && !ascii::ContainsLowered(name, entry.length, batch.taken))
        continue;
      task->warmPath = ra.prefix;
      task->warmPath += job->path;
      task->warmPath += kPathSeparator;
      const std::size_t nameAt = task->warmPath.size();
      task->warmPath += name;
      // Where names are case-blind the search names its candidates in
      // lower case.
      if (!kNamesKeepCase)
        ascii::LowerInPlace(task->warmPath.data() + nameAt, task->warmPath.size() - nameAt);
      // What the search never enters is never listed for it either.
      if (IsSkipped(task->warmPath.data(), task->warmPath.size())) continue;
      return true;
    }
  }
  return false;
}

// The next task, newest batch first, a batch's own directories before
// their subdirectories; false when there is none or the window is full.
// With the lock held.
bool NextTask(ReadAhead& ra, Task* task) {
  task->job = nullptr;
  if (ra.paused) return false;
  const bool windowFull = ra.started >= kWindow || ra.heldBytes >= kWindowBytes;
  for (std::size_t b = ra.batches.size(); b-- > 0;) {
    Batch& batch = ra.batches[b];
    if (batch.nextToStart < batch.passed) batch.nextToStart = batch.passed;
    while (!windowFull && batch.nextToStart < batch.jobs.size()) {
      const std::size_t index = batch.nextToStart++;
      if (batch.jobs[index]) continue;  // taken over listed
      Job* job = new Job;
      job->path = batch.paths[index];
      job->subdirectoriesFollow = batch.subdirectoriesFollow;
      batch.jobs[index] = job;
      task->job = job;
      task->taken = batch.taken;
      return true;
    }
    if (NextToWarm(ra, batch, task)) return true;
  }
  return false;
}

// With the lock held.
void KeepPrelisted(ReadAhead& ra, std::string&& key, CollectedListing* listing) {
  auto [entry, added] = ra.prelisted.try_emplace(key);
  if (!added) return;
  std::swap(entry->second, *listing);
  ra.prelistedBytes += BytesOf(entry->second);
}

// A directory listed in advance gets its job at once, listed. With the
// lock held.
Job* TakeOverPrelisted(ReadAhead& ra, const char* path, std::string* key) {
  *key = ra.prefix;
  *key += path;
  const auto found = ra.prelisted.find(*key);
  if (found == ra.prelisted.end()) return nullptr;
  Job* job = new Job;
  job->path = path;
  std::swap(job->listing, found->second);
  job->state = JobState::kListed;
  ++ra.started;
  const std::size_t bytes = BytesOf(job->listing);
  ra.prelistedBytes -= bytes;
  ra.heldBytes += bytes;
  ra.prelisted.erase(found);
  return job;
}

// A directory a worker is listing in advance gets its job at once, still
// listing: the worker hands the listing to it, so that no second worker
// lists it for the search. With the lock held.
Job* TakeOverWarming(ReadAhead& ra, const char* path, const std::string& key,
                     bool subdirectoriesFollow) {
  const auto found = ra.warming.find(key);
  if (found == ra.warming.end() || found->second) return nullptr;
  Job* job = new Job;
  job->path = path;
  job->subdirectoriesFollow = subdirectoriesFollow;
  ++ra.started;
  found->second = job;
  return job;
}

// A job's listing is in; the search may be waiting for it. With the lock
// held.
void EndJob(ReadAhead& ra, Job* job, bool listed, CollectedListing* listing) {
  if (job->abandoned) {
    --ra.started;
    delete job;
    return;
  }
  job->state = listed ? JobState::kListed : JobState::kFailed;
  if (job == ra.awaited) ra.jobDone.notify_one();
  if (listed) {
    std::swap(job->listing, *listing);
    ra.heldBytes += BytesOf(job->listing);
    // Its subdirectories may be read now. (Else no worker is woken for
    // nothing: each such wake costs two switches between threads.)
    if (job->subdirectoriesFollow) ra.workReady.notify_one();
  }
}

// With the lock held.
void EndTask(ReadAhead& ra) {
  if (--ra.inFlight == 0) ra.allIdle.notify_all();
}

// Counts a worker's listing, and pauses the workers when too few of the
// last ones measured waited for the disk. With the lock held.
void CountWorkerListing(ReadAhead& ra, bool measured, bool waited) {
  ++ra.workerListings;
  if (measured) ++ra.workerMeasured;
  if (measured && waited) ++ra.workerWaits;
  if (ra.workerListings < kWorkerListingsPerLook) return;
  if (ra.setting == Setting::kWhenWaiting && ra.workerWaits * 4 < ra.workerMeasured)
    ra.paused = true;
  ra.workerListings = 0;
  ra.workerMeasured = 0;
  ra.workerWaits = 0;
}

// Lists `path` for a worker, the names that contain `taken` (all when it
// is empty); `measured` says whether it was asked if the listing waited for
// the disk, `waited` the answer.
bool ListMeasured(const char* path, const std::string& taken, CollectedListing* listing,
                  bool* measured, bool* waited) {
  thread_local int listings = 0;
  *measured = ++listings % kMeasuredEvery == 0;
  const uint64_t mark = *measured ? WaitMark() : 0;
  const bool listed = ListDirectoryAt(path, listing, taken.empty() ? nullptr : taken.c_str());
  *waited = *measured && WaitedSince(mark);
  return listed;
}

void RunWorker() {
  ReadAhead& ra = state();
  CollectedListing listing;
  std::string path;
  Task task;
  std::unique_lock<std::mutex> lock(ra.mutex);
  for (;;) {
    if (!NextTask(ra, &task)) {
      ra.workReady.wait(lock);
      continue;
    }
    ++ra.inFlight;
    if (!task.job) {
      // Listed once at a time: a second worker at the same path (a drive
      // searched twice) keeps what it lists to itself.
      const bool tracked = ra.warming.emplace(task.warmPath, nullptr).second;
      lock.unlock();
      listing.Clear();
      bool measured, waited;
      const bool listed = ListMeasured(task.warmPath.c_str(), "", &listing, &measured, &waited);
      lock.lock();
      CountWorkerListing(ra, measured, waited);
      Job* adopted = nullptr;
      if (tracked) {
        const auto warmed = ra.warming.find(task.warmPath);
        adopted = warmed->second;
        ra.warming.erase(warmed);
      }
      if (adopted)
        EndJob(ra, adopted, listed, &listing);
      else if (listed)
        KeepPrelisted(ra, std::move(task.warmPath), &listing);
      EndTask(ra);
      continue;
    }
    Job* job = task.job;
    ++ra.started;
    path = ra.prefix;
    path += job->path;
    lock.unlock();
    listing.Clear();
    bool measured, waited;
    const bool listed = ListMeasured(path.c_str(), task.taken, &listing, &measured, &waited);
    lock.lock();
    CountWorkerListing(ra, measured, waited);
    EndTask(ra);
    EndJob(ra, job, listed, &listing);
  }
}

bool Enabled(ReadAhead& ra) {
  if (ra.setting == Setting::kUnread) {
    const char* setting = std::getenv("VTRAIL_READ_AHEAD");
    ra.setting = Setting::kWhenWaiting;
    if (setting && std::strcmp(setting, "off") == 0) ra.setting = Setting::kOff;
    if (setting && std::strcmp(setting, "always") == 0) ra.setting = Setting::kAlways;
  }
  return ra.setting != Setting::kOff;
}

}  // namespace

void ReadAheadExpect(const char* const* paths, std::size_t count, const char* taken,
                     bool subdirectoriesFollow, const char* prefix) {
  ReadAhead& ra = state();
  if (count == 0 || !Enabled(ra)) return;
  std::lock_guard<std::mutex> lock(ra.mutex);
  ra.prefix = prefix;
  Batch batch;
  batch.subdirectoriesFollow = subdirectoriesFollow;
  if (taken) batch.taken = taken;
  batch.paths.assign(paths, paths + count);
  batch.jobs.assign(count, nullptr);
  std::string key;
  for (std::size_t i = 0; i < count && !(ra.prelisted.empty() && ra.warming.empty()); ++i) {
    batch.jobs[i] = TakeOverPrelisted(ra, paths[i], &key);
    if (!batch.jobs[i])
      batch.jobs[i] = TakeOverWarming(ra, paths[i], key, batch.subdirectoriesFollow);
  }
  ra.batches.push_back(std::move(batch));
  if (!ra.workersStarted) return;
  if (count >= static_cast<std::size_t>(kWorkers)) {
    ra.workReady.notify_all();
  } else {
    for (std::size_t i = 0; i < count; ++i) ra.workReady.notify_one();
  }
}

namespace {

// The listing of `path` when it was read ahead. Every directory before it
// in its batch, and every batch above, is passed over.
bool Take(const char* path, CollectedListing* listing) {
  ReadAhead& ra = state();
  if (ra.batches.empty()) return false;  // read by this thread alone
  std::unique_lock<std::mutex> lock(ra.mutex);
  std::size_t b = ra.batches.size();
  std::size_t index = 0;
  while (b-- > 0) {
    Batch& batch = ra.batches[b];
    for (index = batch.passed; index < batch.paths.size(); ++index) {
      if (batch.paths[index] == path) break;
    }
    if (index < batch.jobs.size()) break;
  }
  if (b == static_cast<std::size_t>(-1)) return false;  // not expected: a start directory

  for (std::size_t above = b + 1; above < ra.batches.size(); ++above)
    DropBatch(ra, ra.batches[above], ra.batches[above].passed, ra.batches[above].jobs.size());
  ra.batches.resize(b + 1);
  Batch& batch = ra.batches[b];
  DropBatch(ra, batch, batch.passed, index);
  batch.passed = index + 1;
  if (batch.nextToStart < batch.passed) batch.nextToStart = batch.passed;
  Job* job = batch.jobs[index];
  batch.jobs[index] = nullptr;
  if (!job) return false;  // no worker has started on it: the caller lists it

  // A directory a worker is listing right now is waited for: listed a
  // second time it would cost the disk, or the processor, twice.
  if (job->state == JobState::kListing) {
    ra.awaited = job;
    ra.jobDone.wait(lock, [job] { return job->state != JobState::kListing; });
    ra.awaited = nullptr;
  }
  const bool listed = job->state == JobState::kListed;
  if (listed) {
    ra.heldBytes -= BytesOf(job->listing);
    std::swap(*listing, job->listing);
    --ra.started;
    delete job;
  } else {
    Drop(ra, job);
  }
  // Workers wait for room only when the window was full; waking them for
  // nothing to do costs more than the listing.
  if (ra.workersStarted && ra.started + 1 >= kWindow) ra.workReady.notify_one();
  return listed;
}

// Counts a listing by the search, and starts the workers once the search
// turns out to wait for the disk.
void StartWorkersOnceWaiting() {
  ReadAhead& ra = state();
  if (!Enabled(ra)) return;
  // Paused: the search's own listings are measured again.
  if (ra.workersStarted && !ra.paused) return;
  // Looked at on the first listing and every so many after it.
  const int listings = ++ra.listings;
  if (listings % kListingsPerLook != 1) return;
  const bool waited = ListingsWaited(kListingsPerLook);
  if (listings == 1 || (!waited && ra.setting != Setting::kAlways)) return;
  std::lock_guard<std::mutex> lock(ra.mutex);
  if (ra.workersStarted) {
    ra.paused = false;
    ra.workReady.notify_all();
    return;
  }
  ra.workersStarted = true;
  for (int i = 0; i < kWorkers; ++i) {
    if (!StartWorkerThread(RunWorker)) break;  // fewer workers still help
  }
  ra.workReady.notify_all();
}

}  // namespace

namespace {

// The listing taken before the host was to enter `takenFor`, if it was read
// ahead (`takenListed`).
CollectedListing takenListing;
const char* takenFor = nullptr;
bool takenListed = false;

}  // namespace

bool ReadAheadTakeBeforeEntering(const char* path) {
  takenFor = path;
  takenListed = Take(path, &takenListing);
  return takenListed;
}

bool ReadAheadServe(const char* enteredPath, ListingSink sink, const char* taken) {
  StartWorkersOnceWaiting();
  const bool listed = enteredPath && enteredPath == takenFor && takenListed;
  takenFor = nullptr;
  if (!listed) return false;
  takenListing.HandOn(sink, taken);
  takenListing.Clear();
  return true;
}

void ReadAheadForget() {
  ReadAhead& ra = state();
  if (!ra.workersStarted && ra.batches.empty()) return;
  std::unique_lock<std::mutex> lock(ra.mutex);
  for (Batch& batch : ra.batches) DropBatch(ra, batch, batch.passed, batch.jobs.size());
  ra.batches.clear();
  // What a worker lists meanwhile may still be kept; only then it goes.
  ra.allIdle.wait(lock, [&ra] { return ra.inFlight == 0; });
  ra.prelisted.clear();
  ra.prelistedBytes = 0;
}

ReadAheadLoad ReadAheadLoadNow() {
  ReadAhead& ra = state();
  std::lock_guard<std::mutex> lock(ra.mutex);
  return {ra.started,  ra.heldBytes,          ra.prelisted.size(),
          ra.inFlight, ra.awaited != nullptr, ra.paused.load()};
}

}  // namespace host
