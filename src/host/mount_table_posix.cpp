/*
 * Reads the kernel's mount table once, at the first ask, and keeps the mounts whose type is in a
 * fixed list of network, FUSE and automount types. It then answers, by path or by device, whether
 * something lies on one of them. Paths learned later sit beside these mounts and count only for
 * path questions. Off Linux the table read is empty, so only learned paths count.
 */
#include "host/mount_table_posix.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#if defined(__linux__)
#include <sys/sysmacros.h>
#endif

namespace host {

namespace {

// The mount table's fields are separated by blanks; a blank, a tab, a line
// end or a backslash within one is written as \ and three octal digits.
std::string Unescaped(std::string_view field) {
  std::string text;
  for (std::size_t at = 0; at < field.size(); ++at) {
    // An escape needs all three octal digits inside the field; a backslash without them is kept as
    // it is. For example, \040 gives 4*8 = 32, a blank.
    if (field[at] == '\\' && at + 3 < field.size() &&
        field.substr(at + 1, 3).find_first_not_of("01234567") == std::string_view::npos) {
      text += static_cast<char>((field[at + 1] - '0') * 64 + (field[at + 2] - '0') * 8 +
                                (field[at + 3] - '0'));
      at += 3;
    } else {
      text += field[at];
    }
  }
  return text;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0; at < line.size();) {
    // Runs of blanks give no empty fields. On the last field find returns npos, so end is the
    // line's size and at steps past it, ending the loop.
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

struct Places {
  std::vector<HangingMount> mounts;
  std::vector<std::string> learned;
};

std::string ReadMountTable() {
  std::string text;
#if defined(__linux__)
  const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[16384];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  close(fd);
#endif
  return text;
}

Places& places() {
  // Built on the first call from any function here. A function-local static is initialised only
  // once, even with threads.
  static Places known{MountsThatMayHang(ReadMountTable()), {}};
  return known;
}

bool IsAtOrBelow(std::string_view path, std::string_view place) {
  if (place.size() > path.size() || path.substr(0, place.size()) != place) return false;
  // The slash check keeps /mnt/nfs from covering /mnt/nfsx; the root place covers every absolute
  // path.
  return path.size() == place.size() || path[place.size()] == '/' || place == "/";
}

}  // namespace

bool FileSystemTypeMayHang(std::string_view type) {
  static const std::string_view kTypes[] = {"nfs",       "nfs4",   "cifs",  "smb3",   "smbfs",
                                            "ncpfs",     "9p",     "afs",   "ceph",   "lustre",
                                            "glusterfs", "gfs2",   "gpfs",  "beegfs", "fuse",
                                            "fuseblk",   "autofs", "davfs", "coda",   "orangefs"};
  for (std::string_view known : kTypes)
    if (type == known) return true;
  // Covers FUSE subtypes, which the table writes as fuse. followed by a further name.
  return type.substr(0, 5) == "fuse.";
}

// A line: ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [TAGS...] - TYPE ...
std::vector<HangingMount> MountsThatMayHang(std::string_view mountinfo) {
  std::vector<HangingMount> mounts;
  for (std::size_t at = 0; at < mountinfo.size();) {
    const std::size_t end = std::min(mountinfo.find('\n', at), mountinfo.size());
    const std::vector<std::string_view> fields = Fields(mountinfo.substr(at, end - at));
    at = end + 1;
    // Fields 0 to 5 are fixed; optional tags follow up to the lone "-" field, and the type comes
    // right after it.
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // Blank and short lines fail here too: passing means at least eight fields, so fields 2 and 4
    // exist.
    if (separator + 1 >= fields.size() || !FileSystemTypeMayHang(fields[separator + 1])) continue;
    const std::string_view numbers = fields[2];
    const std::size_t colon = numbers.find(':');
    if (colon == std::string_view::npos) continue;
    unsigned major = 0, minor = 0;
    const char* first = numbers.data();
    const char* last = first + numbers.size();
    if (std::from_chars(first, first + colon, major).ec != std::errc() ||
        std::from_chars(first + colon + 1, last, minor).ec != std::errc())
      continue;
#if defined(__linux__)
    // makedev builds the same value stat reports as st_dev, so DeviceMayHang compares the two
    // directly.
    const uint64_t device = makedev(major, minor);
#else
    const uint64_t device = (uint64_t{major} << 32) | minor;
#endif
    mounts.push_back({Unescaped(fields[4]), device, fields[separator + 1] == "autofs"});
  }
  return mounts;
}

bool SomeMountsMayHang() { return !places().mounts.empty(); }

bool SomeMountsAutomount() {
  static const bool some = [] {
    for (const HangingMount& mount : places().mounts)
      if (mount.automount) return true;
    return false;
  }();
  return some;
}

bool MayHang(std::string_view path) {
  const Places& known = places();
  for (const HangingMount& mount : known.mounts)
    if (IsAtOrBelow(path, mount.path)) return true;
  for (const std::string& place : known.learned)
    if (IsAtOrBelow(path, place)) return true;
  return false;
}

bool DeviceMayHang(uint64_t device) {
  for (const HangingMount& mount : places().mounts)
    if (mount.device == device) return true;
  return false;
}

void LearnPathMayHang(std::string_view path) {
  // A path already covered is not added again, so repeats do not grow the list.
  if (!MayHang(path)) places().learned.emplace_back(path);
}

}  // namespace host
