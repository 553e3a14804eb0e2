// The order in which NTFS lists a directory: names compared byte by byte
// with a to z read as A to Z, names equal that way in plain byte order. The
// POSIX host hands on every listing in this order, since the file system's
// own differs between file systems (hash order on ext4) and the order
// decides between candidates that rank equal.
#ifndef VTRAIL_HOST_NTFS_ORDER_H_
#define VTRAIL_HOST_NTFS_ORDER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host {

// Whether name a comes before name b in NTFS order.
bool ListedBefore(const char* a, std::size_t aLength, const char* b, std::size_t bLength);

// The names of one listing, gathered and then sorted into NTFS order. Kept
// from listing to listing, so that its memory is reused.
struct NtfsOrderedNames {
  struct Name {
    uint64_t key;  // the first eight bytes, a to z read as A to Z, big-endian
    uint32_t offset;
    uint32_t length;
  };
  // Where the links among the names lead, by their names' offsets, in
  // order: links are few, and a name's record stays small.
  struct LinkTarget {
    uint32_t offset;
    DirectoryIdentity identity;
  };
  std::vector<char> text;  // each name NUL-terminated
  std::vector<Name> names;
  std::vector<LinkTarget> linkTargets;
  std::vector<Name> sorted;  // room for the counting passes
  std::vector<uint32_t> counts;

  void Add(const char* name, std::size_t length, const DirectoryIdentity* linkTarget = nullptr);
  void Sort();
  void Clear();
  const char* At(const Name& name) const { return text.data() + name.offset; }
  const DirectoryIdentity* LinkTargetOf(const Name& name) const;
};

}  // namespace host

#endif  // VTRAIL_HOST_NTFS_ORDER_H_
