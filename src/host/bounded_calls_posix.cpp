#include "host/bounded_calls_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/answer_wait.h"
#include "host/ascii.h"

#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

namespace host {

namespace {

// A request is one packet: what to do, then the path, NUL-terminated
// (kIdentifyEach: a directory's path, then names in it, each
// NUL-terminated). The answers: for kIdentify and kEnter one packet, a
// status and (kIdentify) the identity, and the same for each name of
// kIdentifyEach; for kList packets of entries (kEntries), each sent as
// soon as a read of the listing or a link's target has answered, then a
// status. An entry is kPlain or kLink (followed by the link target's
// identity), then its name, NUL-terminated.
enum : char {
  kIdentify = 'i',
  kIdentifyEach = 'm',
  kEnter = 'e',
  kList = 'l',
  kEntries = 'p',
  kYes = 'y',
  kNo = 'n',
  kPlain = 'd',
  kLink = 'k'
};

constexpr std::size_t kPacket = 32 * 1024;
constexpr std::size_t kRequest = 32 * 1024;
constexpr std::size_t kIdentityBytes = 2 * sizeof(uint64_t);

// --- The helper, after fork: system calls only, no allocation, since the
// program may have had other threads when it forked.

char helperPacket[kPacket];
alignas(8) char helperEntries[16 * 1024];

void Send(int socket, const char* bytes, std::size_t length) {
  while (send(socket, bytes, length, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

std::size_t PutIdentity(char* at, const struct stat& st) {
  const uint64_t values[2] = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  std::memcpy(at, values, kIdentityBytes);
  return kIdentityBytes;
}

void AnswerIdentify(int socket, const char* path) {
  struct stat st;
  char answer[1 + kIdentityBytes] = {kNo};
  std::size_t length = 1;
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
    answer[0] = kYes;
    length += PutIdentity(answer + 1, st);
  }
  Send(socket, answer, length);
}

void AnswerIdentifyEach(int socket, const char* request, std::size_t length) {
  static char whole[PATH_MAX];
  const char* end = request + length;
  const std::size_t baseLength = std::strlen(request);
  for (const char* name = request + baseLength + 1; name < end; name += std::strlen(name) + 1) {
    const std::size_t nameLength = std::strlen(name);
    if (baseLength + 1 + nameLength >= sizeof(whole)) {
      const char no = kNo;
      Send(socket, &no, 1);
      continue;
    }
    std::memcpy(whole, request, baseLength);
    whole[baseLength] = '/';
    std::memcpy(whole + baseLength + 1, name, nameLength + 1);
    AnswerIdentify(socket, whole);
  }
}

void AnswerEnter(int socket, const char* path) {
  const char answer = chdir(path) == 0 ? kYes : kNo;
  Send(socket, &answer, 1);
}

void AnswerList(int socket, const char* path) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const char no = kNo;
    Send(socket, &no, 1);
    return;
  }
  std::size_t used = 1;
  helperPacket[0] = kEntries;
  auto flush = [&] {
    if (used > 1) Send(socket, helperPacket, used);
    used = 1;
  };
  bool readAll = false;
#if defined(__linux__)
  for (;;) {
    const long got = syscall(SYS_getdents64, fd, helperEntries, sizeof(helperEntries));
    if (got <= 0) {
      readAll = got == 0;
      break;
    }
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(helperEntries + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (ascii::IsDotName(name)) continue;
      const std::size_t nameLength = std::strlen(name);
      struct stat st;
      const bool link = entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN;
      if (!link && entry->d_type != DT_DIR) continue;
      if (link) {
        flush();  // what was read answers before the target is asked
        if (fstatat(fd, name, &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
      }
      if (used + 1 + kIdentityBytes + nameLength + 1 > sizeof(helperPacket)) flush();
      helperPacket[used++] = link ? kLink : kPlain;
      if (link) used += PutIdentity(helperPacket + used, st);
      std::memcpy(helperPacket + used, name, nameLength + 1);
      used += nameLength + 1;
      if (link) flush();
    }
    flush();
  }
#endif
  close(fd);
  flush();
  const char status = readAll ? kYes : kNo;
  Send(socket, &status, 1);
}

[[noreturn]] void RunHelper(int socket) {
  setsid();  // the terminal's keys are the program's alone
  // Nothing of the program's stays open: not its standard output (which a
  // shell reads to the end), not its terminal.
  if (socket != 3) {
    dup2(socket, 3);
    socket = 3;
  }
#if defined(__linux__) && defined(SYS_close_range)
  if (syscall(SYS_close_range, 4U, ~0U, 0U) != 0)
#endif
    for (int fd = 4; fd < 1024; ++fd) close(fd);
  for (int fd = 0; fd < 3; ++fd) close(fd);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
#if defined(__linux__)
  prctl(PR_SET_NAME, "vtrail-waiter");
#endif
  static char request[kRequest + 1];
  for (;;) {
    const ssize_t got = recv(socket, request, sizeof(request) - 1, 0);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      _exit(0);
    }
    request[got] = '\0';
    const char* path = request + 1;
    switch (request[0]) {
      case kIdentify:
        AnswerIdentify(socket, path);
        break;
      case kEnter:
        AnswerEnter(socket, path);
        break;
      case kList:
        AnswerList(socket, path);
        break;
      case kIdentifyEach:
        AnswerIdentifyEach(socket, path, static_cast<std::size_t>(got - 1));
        break;
      default:
        _exit(1);
    }
  }
}

// --- The program's side.

int helperSocket = -1;
char answer[kPacket];

void LeaveHelperBehind() {
  close(helperSocket);
  helperSocket = -1;
}

bool StartHelper() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    RunHelper(ends[1]);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return false;
  }
  helperSocket = ends[0];
  return true;
}

// Sends one request; false when no helper takes it.
bool AskBytes(const char* request, std::size_t length) {
  // A helper that ended since (its call failed it) gets a successor once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (helperSocket < 0 && !StartHelper()) return false;
    if (send(helperSocket, request, length, MSG_NOSIGNAL) >= 0) return true;
    LeaveHelperBehind();
  }
  return false;
}

bool Ask(char what, const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) return false;  // no system call takes it either
  char request[PATH_MAX + 2];
  request[0] = what;
  std::memcpy(request + 1, path, length + 1);
  return AskBytes(request, length + 2);
}

// The next packet of the answer: its length; 0 when the helper ended, -1
// when it did not answer within the wait (it is then left behind).
ssize_t NextAnswer() {
  const int wait = AnswerWaitMilliseconds();
  pollfd ready{helperSocket, POLLIN, 0};
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int left = wait;
    if (wait >= 0) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const long long spent =
          (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1'000'000;
      left = spent >= wait ? 0 : static_cast<int>(wait - spent);
    }
    const int polled = poll(&ready, 1, left);
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      LeaveHelperBehind();
      return -1;
    }
    const ssize_t got = recv(helperSocket, answer, sizeof(answer), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      LeaveHelperBehind();
      return 0;
    }
    return got;
  }
}

DirectoryIdentity IdentityAt(const char* at) {
  uint64_t values[2];
  std::memcpy(values, at, kIdentityBytes);
  return {values[0], values[1]};
}

// Takes the entries of one packet; false when it is malformed.
bool TakeEntries(const char* at, const char* end, NtfsOrderedNames* names) {
  while (at < end) {
    const char kind = *at++;
    DirectoryIdentity target{};
    if (kind == kLink) {
      if (end - at < static_cast<std::ptrdiff_t>(kIdentityBytes)) return false;
      target = IdentityAt(at);
      at += kIdentityBytes;
    } else if (kind != kPlain) {
      return false;
    }
    const void* nul = std::memchr(at, '\0', static_cast<std::size_t>(end - at));
    if (!nul) return false;
    const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - at);
    names->Add(at, length, kind == kLink ? &target : nullptr);
    at += length + 1;
  }
  return true;
}

}  // namespace

bool Answered(Answer answer, const std::string& whole) {
  if (answer == Answer::kNoAnswer) NoteUnanswered(whole);
  return answer == Answer::kDone;
}

Answer ListWithinWait(const char* path, NtfsOrderedNames* names) {
  names->Clear();
  if (!Ask(kList, path)) return Answer::kFailed;
  for (;;) {
    const ssize_t got = NextAnswer();
    if (got <= 0 || (answer[0] == kEntries && !TakeEntries(answer + 1, answer + got, names))) {
      names->Clear();
      if (got > 0) LeaveHelperBehind();
      return got < 0 ? Answer::kNoAnswer : Answer::kFailed;
    }
    if (answer[0] == kYes) return Answer::kDone;
    if (answer[0] == kNo) {
      names->Clear();
      return Answer::kFailed;
    }
  }
}

Answer IdentifyWithinWait(const char* path, DirectoryIdentity* identity) {
  if (!Ask(kIdentify, path)) return Answer::kFailed;
  const ssize_t got = NextAnswer();
  if (got < 0) return Answer::kNoAnswer;
  if (got != 1 + static_cast<ssize_t>(kIdentityBytes) || answer[0] != kYes) return Answer::kFailed;
  *identity = IdentityAt(answer + 1);
  return Answer::kDone;
}

void IdentifyEachWithinWait(const std::string& base, const std::vector<std::string>& names,
                            std::vector<Answer>* answers,
                            std::vector<DirectoryIdentity>* identities) {
  answers->assign(names.size(), Answer::kFailed);
  identities->assign(names.size(), DirectoryIdentity{});
  std::string request;
  for (std::size_t next = 0; next < names.size();) {
    request.assign(1, kIdentifyEach);
    request.append(base.c_str(), base.size() + 1);
    std::size_t end = next;
    for (; end < names.size() && request.size() + names[end].size() + 1 <= kRequest; ++end)
      request.append(names[end].c_str(), names[end].size() + 1);
    if (end == next) {  // too long to ask about: it leads nowhere the kernel takes
      ++next;
      continue;
    }
    if (!AskBytes(request.data(), request.size())) return;
    while (next < end) {
      const ssize_t got = NextAnswer();
      if (got <= 0) {
        // Left behind, or ended: the names after this one go to the next.
        if (got < 0) (*answers)[next] = Answer::kNoAnswer;
        ++next;
        break;
      }
      if (got == 1 + static_cast<ssize_t>(kIdentityBytes) && answer[0] == kYes) {
        (*answers)[next] = Answer::kDone;
        (*identities)[next] = IdentityAt(answer + 1);
      }
      ++next;
    }
  }
}

Answer EnterWithinWait(const char* path) {
  if (!Ask(kEnter, path)) return Answer::kFailed;
  const ssize_t got = NextAnswer();
  if (got < 0) return Answer::kNoAnswer;
  return got == 1 && answer[0] == kYes ? Answer::kDone : Answer::kFailed;
}

}  // namespace host
