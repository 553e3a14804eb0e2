// What listing ahead needs of POSIX: a listing by whole path, the kernel's
// count of waits, and threads.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "host/listing_posix.h"
#include "host/mount_table_posix.h"
#include "host/read_ahead.h"

namespace host {

// Opened by the whole path, as the search would reach it: a listing thread
// shares the process's current directory with the search. Where some mount
// may never answer, a worker lists only what it reaches without crossing a
// mount point (a worker waiting for ever would keep the process from
// ending); everything else is left to the search, which asks the helper.
bool ListDirectoryAt(const char* path, CollectedListing* listing, const char* taken) {
  thread_local SubdirectoryListing* read = new SubdirectoryListing;
  const bool guarded = SomeMountsMayHang();
  const int fd = guarded ? OpenDirectoryWithinMount(AT_FDCWD, path)
                         : open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  FileSystemKind kind = FileSystemKind::kUnknown;
  bool complete = true;
  if (guarded)
    complete = ReadSubdirectoriesWithinMount(read, fd, &kind, taken);
  else
    ReadSubdirectories(read, fd, &kind, nullptr, taken);
  close(fd);
  if (!complete) return false;
  // In one allocation each: the listing goes to the search, and this
  // thread's next one starts from empty vectors.
  listing->entries.reserve(listing->entries.size() + read->names.names.size());
  listing->text.reserve(listing->text.size() + read->names.text.size());
  for (const NtfsOrderedNames::Name& name : read->names.names)
    listing->Add(read->names.At(name), name.length, true, read->names.LinkTargetOf(name));
  return true;
}

// A listing that finds its directory in memory never blocks; one that reads
// the disk does, and the kernel counts it. Linux counts per thread;
// elsewhere the process's count serves, since until the workers start the
// search is its one thread.
bool ListingsWaited(int listings) {
  static long last = -1;
  rusage usage{};
#if defined(RUSAGE_THREAD)
  getrusage(RUSAGE_THREAD, &usage);
#else
  getrusage(RUSAGE_SELF, &usage);
#endif
  const bool waited = last >= 0 && usage.ru_nvcsw - last >= listings / 4;
  last = usage.ru_nvcsw;
  return waited;
}

// Where the kernel counts waits per thread; elsewhere every listing counts
// as one that waited, and the workers never pause.
uint64_t WaitMark() {
#if defined(RUSAGE_THREAD)
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<uint64_t>(usage.ru_nvcsw);
#else
  return 0;
#endif
}

bool WaitedSince(uint64_t mark) {
#if defined(RUSAGE_THREAD)
  return WaitMark() > mark;
#else
  (void)mark;
  return true;
#endif
}

bool StartWorkerThread(void (*run)()) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 256 * 1024);
  // Signals stay with the main thread: Ctrl-C is handled there.
  sigset_t all, saved;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &saved);
  pthread_t thread;
  const int failed = pthread_create(
      &thread, &attributes,
      [](void* routine) -> void* {
        reinterpret_cast<void (*)()>(routine)();
        return nullptr;
      },
      reinterpret_cast<void*>(run));
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  pthread_attr_destroy(&attributes);
  return failed == 0;
}

}  // namespace host
