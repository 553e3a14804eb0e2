// The console module against a fake device: the count of directories
// listed and how it is taken back, Ctrl-C closing the line, the
// standard-output buffer and the end of the process.
#include "host/console.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "host/console_device.h"
#include "host/host.h"

namespace {

struct FakeDevice {
  std::string console;
  std::string output;
  std::vector<std::size_t> outputWrites;  // the length of each write
  uint64_t now = 1000;
  bool interactive = true;
  bool writtenThrough = false;
  bool refuse = false;  // ForInterpreter refuses the text
  bool outputFails = false;
  void (*closeLine)(int) = nullptr;
  const char* note = nullptr;
  int exitStatus = -1;
};
FakeDevice fake;

struct Exited {
  int status;
};

// The module keeps its state for the life of the process, as a run of the
// program does: each test's body runs in a child process of its own, and
// the child's failures are the test's.
void InFreshProcess(void (*body)()) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    body();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test's body failed";
}

// What a terminal shows of the bytes: backspaces step back and are
// overwritten, trailing blanks dropped.
std::string Shown(const std::string& bytes) {
  std::string screen;
  std::size_t at = 0;
  for (const char c : bytes) {
    if (c == '\b') {
      if (at > 0) --at;
      continue;
    }
    if (at < screen.size())
      screen[at] = c;
    else
      screen += c;
    ++at;
  }
  while (!screen.empty() && screen.back() == ' ') screen.pop_back();
  return screen;
}

TEST(Console, ShowsTheCountAfterHalfASecondAndTakesItBack) {
  InFreshProcess([] {
    host::ShowProgress();
    for (int i = 0; i < 10; ++i) host::CountListing();
    EXPECT_EQ(fake.console, "");  // not yet due
    fake.now += 500;
    host::CountListing();
    EXPECT_EQ(fake.console, " (11 directories listed)");
    host::CountListing();  // not due again before 100 ms
    fake.now += 100;
    host::CountListing();
    EXPECT_EQ(Shown(fake.console), " (13 directories listed)");
    // Console text goes where the count was; the count is gone for good.
    host::ConsoleWrite("searching D:");
    EXPECT_EQ(Shown(fake.console), "searching D:");
    fake.now += 100;
    host::CountListing();
    EXPECT_EQ(Shown(fake.console), "searching D: (14 directories listed)");
    // At Ctrl-C the count and the echoed ^C go, and the open line is closed.
    ASSERT_NE(fake.closeLine, nullptr);
    fake.console += "^C";
    fake.closeLine(2);
    EXPECT_EQ(Shown(fake.console), "searching D:\n\r");
  });
}

TEST(Console, ShowsNoCountWhereTheConsoleIsNoTerminal) {
  InFreshProcess([] {
    fake.interactive = false;
    host::ShowProgress();
    fake.now += 1000;
    for (int i = 0; i < 100; ++i) {
      host::CountListing();
      fake.now += 200;
    }
    EXPECT_EQ(fake.console, "");
  });
}

TEST(Console, CtrlCLeavesAClosedLineAsItIs) {
  InFreshProcess([] {
    host::ShowProgress();
    host::ConsoleWrite("Sorry, similar directory names not found.\n\r");
    fake.closeLine(0);
    EXPECT_EQ(fake.console, "Sorry, similar directory names not found.\n\r");
  });
}

TEST(Console, StandardOutputGoesOutInBlocksOrAtOnce) {
  InFreshProcess([] {
    const std::string line(300, 'x');
    EXPECT_TRUE(host::WriteStandardOutput(line.data(), line.size()));
    EXPECT_TRUE(host::WriteStandardOutput(line.data(), line.size()));
    EXPECT_EQ(fake.outputWrites, std::vector<std::size_t>{512});
    host::FlushStandardOutput();
    EXPECT_EQ(fake.output, line + line);

    fake.writtenThrough = true;
    fake.output.clear();
    fake.outputWrites.clear();
    EXPECT_TRUE(host::WriteStandardOutput("cd x", 4));
    EXPECT_EQ(fake.output, "cd x");

    // Text the interpreter cannot take is not written at all.
    fake.refuse = true;
    EXPECT_FALSE(host::WriteStandardOutput("cd y", 4));
    EXPECT_EQ(fake.output, "cd x");
  });
}

// The count on a terminal that is standard output too: it goes before the
// output does.
TEST(Console, OutputTakesTheCountBack) {
  InFreshProcess([] {
    host::ShowProgress();
    fake.now += 500;
    host::CountListing();
    EXPECT_TRUE(host::WriteStandardOutput("/a\n", 3));
    host::FlushStandardOutput();
    EXPECT_EQ(Shown(fake.console), "");
    EXPECT_EQ(fake.output, "/a\n");
  });
}

// A standard output that fails is a failure: what comes after is not
// written, and the end says why, with status 1.
TEST(Console, AFailedOutputEndsWithAMessageAndStatus1) {
  InFreshProcess([] {
    fake.outputFails = true;
    const std::string block(600, 'x');
    EXPECT_FALSE(host::WriteStandardOutput(block.data(), block.size()));
    EXPECT_FALSE(host::WriteStandardOutput("y", 1));
    try {
      host::EndProcess(0);
    } catch (const Exited& exited) {
      EXPECT_EQ(exited.status, 1);
    }
    EXPECT_EQ(fake.console, "Standard output could not be written: No space left on device.\n\r");
  });
}

TEST(Console, TheEndDeliversTheOutputThenTheNote) {
  InFreshProcess([] {
    EXPECT_TRUE(host::WriteStandardOutput("cd z", 4));
    host::ConsoleWrite("searching D:");
    fake.note = "Some were passed over.\n\r";
    try {
      host::EndProcess(3);
    } catch (const Exited& exited) {
      EXPECT_EQ(exited.status, 3);
    }
    EXPECT_EQ(fake.output, "cd z");
    EXPECT_EQ(fake.console, "searching D:\n\rSome were passed over.\n\r");
  });
}

}  // namespace

namespace host {

const char* PassedOverNote() { return fake.note; }
bool TextIsUtf8() { return true; }

namespace device {

void WriteConsoleBytes(const char* bytes, std::size_t length) {
  fake.console.append(bytes, length);
}
bool ConsoleIsInteractive() { return fake.interactive; }
uint64_t Milliseconds() { return fake.now; }
void CatchInterrupt(void (*closeLine)(int echoed)) { fake.closeLine = closeLine; }
bool ForInterpreter(std::string_view text, std::string_view* prepared) {
  *prepared = text;
  return !fake.refuse;
}
bool OutputWrittenThrough() { return fake.writtenThrough; }
bool WriteOutputBytes(const char* bytes, std::size_t length, const char** reason) {
  if (fake.outputFails) {
    *reason = "No space left on device";
    return false;
  }
  fake.output.append(bytes, length);
  fake.outputWrites.push_back(length);
  return true;
}
bool OutputIsTerminal() { return false; }
void Exit(int status) { throw Exited{status}; }
void ExitInterrupted() { throw Exited{130}; }

}  // namespace device
}  // namespace host
