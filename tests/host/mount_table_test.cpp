// Which mounts may hang, read from a mount table as Linux writes it.
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <string>

#include "host/mount_table_posix.h"

namespace {

TEST(MountTable, NetworkAndFuseMountsMayHang) {
  // Lines in the Linux mountinfo layout: the device is the third field and the type follows " - ".
  // The octal escapes \040, \134 and \011 stand for space, backslash and tab in a path. The
  // malformed last line is expected to be skipped.
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
      "40 22 0:45 / /mnt/nas rw,relatime shared:20 - nfs4 server:/export rw,vers=4.2\n"
      "41 22 0:46 / /home/u/My\\040Share rw - cifs //srv/share rw\n"
      "42 22 0:47 / /run/user/1000/gvfs rw,nosuid,nodev - fuse.gvfsd-fuse gvfsd-fuse rw\n"
      "43 22 0:48 / /media/usb rw - fuseblk /dev/sdb1 rw\n"
      "44 22 0:49 / /net rw - autofs /etc/auto.net rw\n"
      "45 22 0:50 / /tmp rw - tmpfs tmpfs rw\n"
      "46 22 0:51 / /odd\\134name\\011x rw - 9p share rw\n"
      "bad line\n";
  const std::vector<host::HangingMount> mounts = host::MountsThatMayHang(table);
  struct Expected {
    std::string path;
    unsigned minor;
    bool automount;
  };
  // Expected in table order, leaving out the ext4, proc and tmpfs mounts. Only the autofs mount is
  // marked as an automount.
  const std::vector<Expected> expected = {{"/mnt/nas", 45, false},
                                          {"/home/u/My Share", 46, false},
                                          {"/run/user/1000/gvfs", 47, false},
                                          {"/media/usb", 48, false},
                                          {"/net", 49, true},
                                          {"/odd\\name\tx", 51, false}};
  ASSERT_EQ(mounts.size(), expected.size());
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    EXPECT_EQ(mounts[i].path, expected[i].path);
    // The device comes from the major:minor field, so "0:45" gives makedev(0, 45).
    EXPECT_EQ(mounts[i].device, makedev(0, expected[i].minor));
    EXPECT_EQ(mounts[i].automount, expected[i].automount) << mounts[i].path;
  }
}

TEST(MountTable, FileSystemTypes) {
  for (const char* type :
       {"nfs", "nfs4", "cifs", "smb3", "fuse", "fuse.sshfs", "fuseblk", "9p", "ceph", "autofs"})
    EXPECT_TRUE(host::FileSystemTypeMayHang(type)) << type;
  // fusectl starts with "fuse" but is expected not to count as one.
  for (const char* type : {"ext4", "xfs", "btrfs", "tmpfs", "overlay", "proc", "fusectl", "vfat"})
    EXPECT_FALSE(host::FileSystemTypeMayHang(type)) << type;
}

}  // namespace
