// Listing ahead of the search: worker threads list the directories the
// search said it will list next, so that a disk that answers many requests
// at once is kept busy while the search works through them one by one.
// Shared by the hosts; each supplies ListDirectoryAt.
#ifndef VTRAIL_HOST_READ_AHEAD_H_
#define VTRAIL_HOST_READ_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host {

// One directory's listing, entry by entry, as a ListingSink receives it.
struct CollectedListing {
  struct Entry {
    uint32_t offset;  // into text, NUL-terminated there
    uint32_t length;
    bool isDirectory;
  };
  std::vector<char> text;
  std::vector<Entry> entries;

  void Add(const char* name, std::size_t length, bool isDirectory);
  void HandOn(ListingSink sink) const;
  void Clear();
};

// Lists the directory at `path` (drive prefix and path, as the platform
// opens it) into `listing` exactly as ListCurrentDirectory would list it
// once made current. False when it cannot be opened. Called on worker
// threads: it must touch no state of the host's own.
bool ListDirectoryAt(const char* path, CollectedListing* listing);

// Whether the calling thread waited for the disk while it listed the
// `listings` directories since the last call; the first call only starts
// the measure.
bool ListingsWaited(int listings);

// Starts a thread that runs `run`, with every signal blocked where there
// are signals. False when no thread can be started.
bool StartWorkerThread(void (*run)());

// Records the directories of one ranked level (see host::ExpectListings);
// `prefix` goes in front of each path to reach it.
void ReadAheadExpect(const char* const* paths, std::size_t count, bool subdirectoriesFollow,
                     const char* prefix);

// The listing of `path` (a pointer given to ReadAheadExpect) when it was
// read ahead, waiting for it when a worker is at it. False when the caller
// must list the directory itself. Taking a path passes over every
// directory the search will no longer list.
bool ReadAheadTake(const char* path, CollectedListing* listing);

// Drops whatever was expected, and waits until no worker is listing: the
// search has moved to another drive, or (in the tests) another run begins.
void ReadAheadForget();

// Counts one listing by the search; the workers start only once a search
// has listed a few dozen directories, so a short one starts no thread.
void ReadAheadNoteListing();

}  // namespace host

#endif  // VTRAIL_HOST_READ_AHEAD_H_
