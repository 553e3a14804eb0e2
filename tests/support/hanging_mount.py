#!/usr/bin/env python3
"""A FUSE file system that stops answering on purpose, for the tests of
searches that meet a dead or slow mount. It speaks the kernel's protocol on
/dev/fuse itself, with nothing but the standard library: run it as root, in
a private mount namespace, so that nothing else on the machine walks in.

    hanging_mount.py MOUNTPOINT [options]

  --tree a/b,c/d     the directories it holds (default: alpha, dead/target,
                     slow/target, zeta/target)
  --dead NAME        the listing of directory NAME never answers (lookups
                     and attributes of it still do)
  --slow NAME:SECS   the listing of directory NAME answers after SECS
  --dead-root        nothing after the start answers, the mount point's
                     own attributes included
  --wake MODE        what ends a call that waits for an answer that never
                     comes: "any" signal, "fatal" signals only (as on a hard
                     network mount), or "none" (only the end of this
                     process)

  --log FILE         appends a line to FILE for each call held unanswered
                     ("held READDIR dead")

It returns once the kernel has started the file system, printing the
serving process's number ("pid 1234"); that process holds nothing of its
caller's. Ending it (SIGTERM, SIGKILL) fails every waiting call at once;
then `umount -l`. Never stat or plainly unmount the mount point while it
does not answer."""

import argparse
import ctypes
import os
import signal
import struct
import sys
import threading
import time

# Requests.
LOOKUP, FORGET, GETATTR, STATFS, RELEASE = 1, 2, 3, 17, 18
INIT, OPENDIR, READDIR, RELEASEDIR = 26, 27, 28, 29
NAMES = {LOOKUP: "LOOKUP", GETATTR: "GETATTR", OPENDIR: "OPENDIR", READDIR: "READDIR"}
INTERRUPT, DESTROY, BATCH_FORGET = 36, 38, 42
NO_REPLY = {FORGET, BATCH_FORGET, INTERRUPT}

PARALLEL_DIROPS = 1 << 18
IN_HEADER = struct.Struct("<IIQQIIIHH")  # len opcode unique nodeid uid gid pid extlen pad
OUT_HEADER = struct.Struct("<IiQ")  # len error unique
ATTR = struct.Struct("<QQQQQQIIIIIIIIII")
ENOENT, EINTR, ENOSYS = 2, 4, 38
DT_DIR = 4
FOREVER = 3600


class Tree:
    def __init__(self, paths):
        self.children = {1: {}}  # node -> {name: node}
        self.path_of = {1: ""}
        for path in paths:
            node = 1
            for name in path.split("/"):
                if name not in self.children[node]:
                    child = len(self.path_of) + 1
                    self.children[node][name] = child
                    self.children[child] = {}
                    self.path_of[child] = (self.path_of[node] + "/" + name).lstrip("/")
                node = self.children[node][name]


def attributes(node):
    now = int(time.time())
    return ATTR.pack(node, 4096, 8, now, now, now, 0, 0, 0, 0o40755, 2, 0, 0, 0, 4096, 0)


def dirents(tree, node, offset, size):
    out = b""
    for index, (name, child) in enumerate(sorted(tree.children[node].items())):
        if index < offset:
            continue
        raw = name.encode()
        entry = struct.pack("<QQII", child, index + 1, len(raw), DT_DIR) + raw
        entry += b"\0" * (-len(entry) % 8)
        if len(out) + len(entry) > size:
            break
        out += entry
    return out


class Daemon:
    def __init__(self, fd, tree, options, ready):
        self.fd = fd
        self.ready = ready
        self.tree = tree
        self.options = options
        self.write_lock = threading.Lock()
        self.held = set()  # requests that are never answered
        self.dead = options.dead
        self.slow = {}
        for item in options.slow:
            name, seconds = item.rsplit(":", 1)
            self.slow[name] = float(seconds)

    def reply(self, unique, error=0, body=b""):
        with self.write_lock:
            try:
                os.write(self.fd, OUT_HEADER.pack(OUT_HEADER.size + len(body), -error, unique) + body)
            except OSError:
                pass  # the call was interrupted and is gone

    def deaf(self):
        # Requests the daemon never reads stay queued in the kernel, where
        # only a fatal signal ends the call that waits for them.
        while True:
            time.sleep(FOREVER)

    def hold(self, unique, opcode, node):
        self.held.add(unique)
        if self.options.log:
            with open(self.options.log, "a") as log:
                name = NAMES.get(opcode, str(opcode))
                log.write(f"held {name} {self.tree.path_of.get(node, node)}\n")

    def serve(self):
        while True:
            try:
                request = os.read(self.fd, 135168)
            except OSError:
                return  # unmounted
            length, opcode, unique, node, *_ = IN_HEADER.unpack_from(request)
            body = request[IN_HEADER.size:length]
            self.handle(opcode, unique, node, body)

    def handle(self, opcode, unique, node, body):
        options = self.options
        if opcode == INIT:
            major, minor, readahead, flags = struct.unpack_from("<IIII", body)
            out = struct.pack("<IIIIHHIIHHII", 7, 31, readahead, flags & PARALLEL_DIROPS,
                              16, 12, 131072, 1, 0, 0, 0, 0)
            self.reply(unique, body=out + b"\0" * (64 - len(out)))
            os.write(self.ready, b"ready")
            os.close(self.ready)
            if options.dead_root and options.wake == "fatal":
                self.deaf()
            return
        if opcode in NO_REPLY:
            if opcode == INTERRUPT and options.wake == "any":
                (interrupted,) = struct.unpack_from("<Q", body)
                if interrupted in self.held:
                    self.held.discard(interrupted)
                    self.reply(interrupted, EINTR)
            return
        if opcode == DESTROY:
            self.reply(unique)
            return
        if options.dead_root:
            self.hold(unique, opcode, node)
            return
        if opcode == LOOKUP:
            name = body.split(b"\0", 1)[0].decode()
            child = self.tree.children.get(node, {}).get(name)
            if child is None:
                self.reply(unique, ENOENT)
                return
            self.reply(unique, body=struct.pack("<QQQQII", child, 0, FOREVER, FOREVER, 0, 0) +
                       attributes(child))
        elif opcode == GETATTR:
            self.reply(unique, body=struct.pack("<QII", FOREVER, 0, 0) + attributes(node))
        elif opcode == OPENDIR:
            self.reply(unique, body=struct.pack("<QIi", unique, 0, 0))
            if self.tree.path_of.get(node) == self.dead and options.wake == "fatal":
                self.deaf()
        elif opcode == READDIR:
            handle, offset, size = struct.unpack_from("<QQI", body)
            path = self.tree.path_of.get(node)
            listing = dirents(self.tree, node, offset, size)
            if path == self.dead:
                self.hold(unique, opcode, node)
            elif path in self.slow and offset == 0:
                threading.Timer(self.slow[path], self.reply, (unique, 0, listing)).start()
            else:
                self.reply(unique, body=listing)
        elif opcode in (RELEASEDIR, RELEASE):
            self.reply(unique)
        elif opcode == STATFS:
            self.reply(unique, body=struct.pack("<QQQQQIIII", 0, 0, 0, 0, 0, 4096, 255, 4096, 0) +
                       b"\0" * 24)
        else:
            self.reply(unique, ENOSYS)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mountpoint")
    parser.add_argument("--tree", default="alpha,dead/target,slow/target,zeta/target")
    parser.add_argument("--dead")
    parser.add_argument("--slow", action="append", default=[])
    parser.add_argument("--dead-root", action="store_true")
    parser.add_argument("--wake", choices=("any", "fatal", "none"), default="none")
    parser.add_argument("--log")
    options = parser.parse_args()
    fd = os.open("/dev/fuse", os.O_RDWR)
    libc = ctypes.CDLL(None, use_errno=True)
    data = f"fd={fd},rootmode=40000,user_id=0,group_id=0,allow_other".encode()
    ms_nosuid, ms_nodev = 2, 4
    if libc.mount(b"vtrail-test", options.mountpoint.encode(), b"fuse.vtrailtest",
                  ms_nosuid | ms_nodev, data) != 0:
        error = ctypes.get_errno()
        sys.exit(f"hanging_mount: mount: {os.strerror(error)}")
    ready_read, ready_write = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(ready_read)
        os.setsid()
        null = os.open(os.devnull, os.O_RDWR)
        for standard in (0, 1, 2):
            os.dup2(null, standard)
        signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
        Daemon(fd, Tree(options.tree.split(",")), options, ready_write).serve()
        os._exit(0)
    os.close(ready_write)
    os.close(fd)
    if os.read(ready_read, 5) != b"ready":
        sys.exit("hanging_mount: the kernel did not start the file system")
    print(f"pid {pid}", flush=True)


if __name__ == "__main__":
    main()
