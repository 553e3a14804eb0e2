// Reading one directory's subdirectories on POSIX, straight from the
// kernel where it can, handed on in NTFS order.
#ifndef VTRAIL_HOST_LISTING_POSIX_H_
#define VTRAIL_HOST_LISTING_POSIX_H_

#include <string>
#include <vector>

#include "host/kernel_filesystems_posix.h"
#include "host/ntfs_order.h"

namespace host {

// What one thread needs to list: kept from listing to listing.
struct SubdirectoryListing {
  NtfsOrderedNames names;
  std::vector<std::string> linksToAsk;  // of the helper, after the listing
  alignas(8) char buffer[64 * 1024];    // what the kernel hands over
};

// Puts the subdirectories of the directory open as `fd` into
// listing->names, sorted: links to directories count, "." and ".." do not.
// The names the listing held before are dropped. With `linksBase` (the
// directory's whole path), where links lead is asked of the helper that
// waits no longer than the configured wait (bounded_calls_posix.h). With
// `taken` (lower-cased), only the names that contain it, A to Z read as a
// to z, are kept, and only their links followed. A directory that holds no
// user directories (`kind`; asked when unknown, and only once some name is
// kept, so that a listing that keeps none asks nothing) lists nothing.
void ReadSubdirectories(SubdirectoryListing* listing, int fd, FileSystemKind* kind,
                        const char* linksBase = nullptr, const char* taken = nullptr);

// Opens the directory at `path` (relative to `base`, or AT_FDCWD) where
// the walk there, links included (unless `followLinks` is false: a link
// then fails), crosses no mount point: nothing beyond one is asked. -1
// otherwise, with errno EXDEV, or ENOSYS where the kernel cannot tell.
int OpenDirectoryWithinMount(int base, const char* path, bool followLinks = true);

// The same for a thread that must never wait on a mount that may not
// answer: links are followed only as far as they stay on the mount of
// `fd`. False when one leads across a mount point: the listing is then
// incomplete, not to be used.
bool ReadSubdirectoriesWithinMount(SubdirectoryListing* listing, int fd, FileSystemKind* kind,
                                   const char* taken = nullptr);

}  // namespace host

#endif  // VTRAIL_HOST_LISTING_POSIX_H_
