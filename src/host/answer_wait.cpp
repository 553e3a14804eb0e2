#include "host/answer_wait.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "host/shown_text.h"

namespace host {

namespace {

double waitSeconds = kDefaultAnswerWait;
// The picker's search runs beside the end of the process.
std::mutex unansweredLock;
std::vector<std::string> unanswered;

}  // namespace

void SetAnswerWait(double seconds) { waitSeconds = seconds; }

int AnswerWaitMilliseconds() {
  if (waitSeconds <= 0) return -1;
  // Beyond what a poll takes, the wait is as good as none.
  constexpr double kLongest = 2'000'000'000.0;
  return static_cast<int>(std::min(std::ceil(waitSeconds * 1000), kLongest));
}

void NoteUnanswered(const std::string& path) {
  std::lock_guard<std::mutex> hold(unansweredLock);
  if (std::find(unanswered.begin(), unanswered.end(), path) == unanswered.end())
    unanswered.push_back(path);
}

std::string UnansweredNote() {
  std::string note;
  char wait[32];
  std::snprintf(wait, sizeof(wait), "%g", waitSeconds);
  std::lock_guard<std::mutex> hold(unansweredLock);
  for (const std::string& path : unanswered)
    note += ShownSafely(path) + " did not answer within " + wait + " s and was passed over.\n\r";
  return note;
}

}  // namespace host
