// The search against the floor and against peer tools, on generated trees:
// each workload runs its commands side by side, interleaved, for several
// rounds, and prints medians, ratios and peak memory as a Markdown table.
//
// Usage: vtrail_workloads CACHE_DIR
// Trees are generated into CACHE_DIR once and reused by later runs.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/tree_generator.h"
#include "tests/support/process.h"

namespace {

// Substituted by the build with the programs it made.
const char kVtrail[] = VTRAIL_PROGRAM;
const char kBareWalk[] = BARE_WALK_PROGRAM;
const char kVSh[] = V_SH;

struct Command {
  std::string label;
  std::vector<std::string> argv;  // argv[0] is looked up in PATH
  std::string directory;          // where it runs
};

struct Sample {
  double seconds;
  long peakKiB;        // ru_maxrss of the child
  int status;          // exit status; -1 when it did not exit normally
  std::string output;  // standard output, when asked for
};

// Writes what is in the page cache to disk and empties it, with the
// directory entries and inodes the kernel holds: the next run reads every
// directory from the disk. Only root may; false otherwise.
bool DropPageCache() {
  sync();
  std::FILE* control = std::fopen("/proc/sys/vm/drop_caches", "w");
  if (!control) return false;
  const bool written = std::fputs("3\n", control) >= 0;
  return std::fclose(control) == 0 && written;
}

// Runs `command` to its end in a session of its own (so it has no terminal
// to write to), standard input and error on /dev/null, standard output
// kept when `keepOutput` is set and thrown away otherwise; from a cold
// cache when `cold` is set.
Sample RunMeasured(const Command& command, bool keepOutput, bool cold) {
  if (cold && !DropPageCache()) {
    std::fprintf(stderr, "cannot empty the page cache\n");
    std::exit(1);
  }
  ProcessOptions options;
  options.directory = command.directory;
  options.captureOutput = keepOutput;
  options.captureErrors = false;
  options.timeoutSeconds = 600;
  const ProcessResult run = RunProcess(command.argv, options);
  if (run.status == 126 || run.status == 127) {
    std::fprintf(stderr, "cannot run %s in %s\n", command.argv[0].c_str(),
                 command.directory.c_str());
    std::exit(1);
  }
  return {run.seconds, run.peakKiB, run.signal ? -1 : run.status, run.output};
}

// An abbreviation no generated name contains.
const char kNoMatch[] = "qxj";

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The tree of this kind and shape in the cache, made by `generate` when it
// is missing. A tree is built under a temporary name and renamed when
// complete, so an interrupted run leaves nothing that a later one would
// trust.
std::string CachedTree(const std::string& cache, const char* kind, const std::vector<int>& fanOuts,
                       void (*generate)(const std::string&,
                                        const std::vector<int>&) = GenerateTree) {
  std::string name = std::string(kind);
  for (int fanOut : fanOuts) name += "-" + std::to_string(fanOut);
  const std::string tree = cache + "/" + name;
  if (Exists(tree)) return tree;
  const std::string partial = tree + ".partial";
  std::filesystem::remove_all(partial);
  std::printf("generating %s ...\n", tree.c_str());
  std::fflush(stdout);
  generate(partial, fanOuts);
  std::filesystem::rename(partial, tree);
  return tree;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A ratio of two commands' times with the bound it should keep.
struct Ratio {
  std::size_t numerator;
  std::size_t denominator;
  const char* bound;  // "<=", ">=", or null when only informative
  double target;
};

// What a command must show once before it is timed, so that no workload
// times a run that went wrong.
struct Expectation {
  int status;          // -1: any
  std::string output;  // the start of its standard output; empty for nothing
};

struct Workload {
  std::string name;
  std::string description;
  std::vector<Command> commands;
  std::vector<Expectation> expectations;  // one per command
  std::vector<Ratio> ratios;
  int rounds;
  int runsPerRound;   // a round's time per command is the median of these
  bool cold = false;  // the page cache is emptied before every run
};

struct Result {
  std::vector<double> medianSeconds;  // per command, over rounds
  std::vector<long> peakKiB;          // per command, over all runs
  std::vector<double> medianRatios;   // per ratio, over rounds
};

Result Measure(const Workload& workload) {
  const std::size_t count = workload.commands.size();
  std::vector<std::vector<double>> roundSeconds(count);
  std::vector<std::vector<double>> roundRatios(workload.ratios.size());
  Result result;
  result.peakKiB.assign(count, 0);
  for (int round = 0; round < workload.rounds; ++round) {
    std::vector<std::vector<double>> runs(count);
    for (int run = 0; run < workload.runsPerRound; ++run) {
      // Each run starts with a different command, so none always goes
      // first after another workload or always follows the same one.
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t c = (k + static_cast<std::size_t>(round + run)) % count;
        const Sample sample = RunMeasured(workload.commands[c], false, workload.cold);
        runs[c].push_back(sample.seconds);
        result.peakKiB[c] = std::max(result.peakKiB[c], sample.peakKiB);
      }
    }
    std::vector<double> seconds(count);
    for (std::size_t c = 0; c < count; ++c) {
      seconds[c] = Median(runs[c]);
      roundSeconds[c].push_back(seconds[c]);
    }
    for (std::size_t r = 0; r < workload.ratios.size(); ++r) {
      const Ratio& ratio = workload.ratios[r];
      roundRatios[r].push_back(seconds[ratio.numerator] / seconds[ratio.denominator]);
    }
  }
  for (std::size_t c = 0; c < count; ++c) result.medianSeconds.push_back(Median(roundSeconds[c]));
  for (const auto& ratios : roundRatios) result.medianRatios.push_back(Median(ratios));
  return result;
}

// Runs every command once, shows what it printed, and stops when one did
// not do what the workload means it to do.
void CheckOnce(const Workload& workload) {
  for (std::size_t c = 0; c < workload.commands.size(); ++c) {
    const Command& command = workload.commands[c];
    const Expectation& expected = workload.expectations[c];
    const Sample sample = RunMeasured(command, true, workload.cold);
    std::string shown = sample.output.substr(0, 100);
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    std::printf("  %-13s status %d  %s\n", command.label.c_str(), sample.status, shown.c_str());
    const bool outputWrong = !expected.output.empty() ? sample.output.rfind(expected.output, 0) != 0
                                                      : !sample.output.empty();
    if ((expected.status >= 0 && sample.status != expected.status) || outputWrong) {
      std::fprintf(stderr, "%s: %s did not do what the workload expects\n", workload.name.c_str(),
                   command.label.c_str());
      std::exit(1);
    }
  }
}

std::string FirstLineWith(const char* file, const char* key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) {
      const std::size_t colon = line.find(':');
      std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  }
  return "?";
}

std::string FileSystemOf(const std::string& path) {
  struct statfs fs;
  if (statfs(path.c_str(), &fs) != 0) return "?";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xef53:
      return "ext4";
    case 0x58465342:
      return "xfs";
    case 0x9123683e:
      return "btrfs";
    case 0x01021994:
      return "tmpfs";
    case 0x794c7630:
      return "overlayfs";
    default: {
      char hex[32];
      std::snprintf(hex, sizeof(hex), "0x%lx", static_cast<unsigned long>(fs.f_type));
      return hex;
    }
  }
}

void PrintMachine(const std::string& cache) {
  utsname names{};
  uname(&names);
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const std::string memory = FirstLineWith("/proc/meminfo", "MemTotal");
  std::printf("machine: %s, %ld cores, %s memory, %s %s, trees on %s\n",
              FirstLineWith("/proc/cpuinfo", "model name").c_str(), cores, memory.c_str(),
              names.sysname, names.release, FileSystemOf(cache).c_str());
}

std::string Milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), seconds < 0.01 ? "%.3f ms" : "%.1f ms", seconds * 1000);
  return text;
}

std::string Mebibytes(long kib) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f MiB", static_cast<double>(kib) / 1024);
  return text;
}

// The first subdirectory the tree root lists, lower-cased: an abbreviation
// that finds a directory at the first level.
std::string FragmentOfFirstEntry(const std::string& tree) {
  DIR* dir = opendir(tree.c_str());
  std::string fragment = "a";
  while (dir) {
    const dirent* entry = readdir(dir);
    if (!entry) break;
    if (entry->d_name[0] == '.') continue;
    fragment.assign(entry->d_name, std::min<std::size_t>(3, std::strlen(entry->d_name)));
    for (char& c : fragment)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    break;
  }
  if (dir) closedir(dir);
  return fragment;
}

// A chain of `levels` directories, each named by `quotes` single quotes,
// in the cache: the result script writes each quote as four bytes.
std::string CachedQuoteChain(const std::string& cache, int levels, int quotes) {
  const std::string tree =
      cache + "/quotes-" + std::to_string(levels) + "-" + std::to_string(quotes);
  if (Exists(tree)) return tree;
  const std::string partial = tree + ".partial";
  std::filesystem::remove_all(partial);
  std::string path = partial;
  for (int level = 0; level < levels; ++level) path += "/" + std::string(quotes, '\'');
  std::filesystem::create_directories(path);
  std::filesystem::rename(partial, tree);
  return tree;
}

// `v` in a shell, through the sh wrapper, from `tree`: v .# and `levels` - 1
// more levels of #.
Command WrapperCommand(const char* shell, int levels, const std::string& tree) {
  std::string v = ". \"$1\" && v .#";
  for (int level = 1; level < levels; ++level) v += " '#'";
  std::string label = std::string(shell) + " v, " + std::to_string(levels) + " levels";
  return {label,
          {"env", std::string("VTRAIL=") + kVtrail, shell, "-c", v + " && pwd", shell, kVSh},
          tree};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vtrail_workloads CACHE_DIR\n");
    return 2;
  }
  const std::string cache = std::filesystem::absolute(argv[1]).lexically_normal().string();
  std::filesystem::create_directories(cache);

  const std::string missTree = CachedTree(cache, "miss", {20, 20, 20, 12});
  const std::string wideTree = CachedTree(cache, "wide", {100000});
  const std::string smallTree = CachedTree(cache, "small", {8, 8});
  const std::vector<int> rootFanOuts = {10, 10, 10, 10};
  const std::string rootTree = CachedTree(cache, "root", rootFanOuts, GenerateRootShapedTree);
  PrintMachine(cache);

  std::vector<Workload> workloads;

  const std::string noMatch = kNoMatch;
  Workload miss;
  miss.name = "miss";
  miss.description = "104,420 directories (fan-out 20, 20, 20, 12); v .# # # " + noMatch +
                     " lists every directory down to depth 3";
  const char kMissWalked[] = "8421 directories listed, 104420 subdirectories seen";
  miss.commands = {
      {"vtrail", {kVtrail, ".#", "#", "#", noMatch}, missTree},
      {"bare walker", {kBareWalk, "held", "4"}, missTree},
      {"plain walker", {kBareWalk, "path", "4"}, missTree},
      {"find",
       {"find", ".", "-mindepth", "4", "-maxdepth", "4", "-type", "d", "-iname",
        "*" + noMatch + "*", "-print", "-quit"},
       missTree},
      {"vtrail --list", {kVtrail, "--list", ".#", "#", "#", noMatch}, missTree},
  };
  miss.expectations = {{1, ""}, {0, kMissWalked}, {0, kMissWalked}, {0, ""}, {1, ""}};
  // find against the bare walker shows the best find / vtrail could be.
  miss.ratios = {{0, 1, "<=", 1.0},
                 {0, 2, nullptr, 0},
                 {3, 0, ">=", 4.0},
                 {3, 1, nullptr, 0},
                 {4, 0, "<=", 1.05}};
  if (HaveProgram("fdfind")) {
    miss.commands.push_back({"fdfind",
                             {"fdfind", "--unrestricted", "--type", "d", "--min-depth", "4",
                              "--max-depth", "4", "--ignore-case", "--max-results", "1", noMatch},
                             missTree});
    miss.expectations.push_back({-1, ""});
    miss.ratios.push_back({5, 0, nullptr, 0});
  } else {
    std::printf("fdfind is not installed: the miss workload runs without it\n");
  }
  miss.rounds = 15;
  miss.runsPerRound = 1;

  const char kWideListed[] = "1 directories listed, 100000 subdirectories seen";
  Workload wide;
  wide.name = "wide";
  wide.description = "one directory with 100,000 subdirectories; v .#";
  wide.commands = {
      {"vtrail", {kVtrail, ".#"}, wideTree},
      {"bare listing", {kBareWalk, "held", "1"}, wideTree},
      {"plain listing", {kBareWalk, "path", "1"}, wideTree},
  };
  wide.expectations = {{0, "cd '" + wideTree + "/"}, {0, kWideListed}, {0, kWideListed}};
  wide.ratios = {{0, 1, "<=", 2.0}, {0, 2, nullptr, 0}};
  wide.rounds = 11;
  wide.runsPerRound = 3;

  const std::string hit = "." + FragmentOfFirstEntry(smallTree);
  Workload startUp;
  startUp.name = "start-up";
  startUp.description = "a small tree (fan-out 8, 8); v " + hit + " finds a first-level directory";
  startUp.commands = {
      {"vtrail", {kVtrail, hit}, smallTree},
      {"/bin/true", {"/bin/true"}, smallTree},
  };
  startUp.expectations = {{0, "cd '" + smallTree + "/"}, {0, ""}};
  startUp.ratios = {{0, 1, "<=", 2.0}};
  startUp.rounds = 15;
  startUp.runsPerRound = 31;

  // 3,720 quotes in the path at 20 levels, 930 at 5: an unquoting that
  // copies the rest of the text at each quote takes 16 times as long for
  // four times the quotes; a linear one about four times, a little more
  // with the four times as many directories vtrail enters.
  const std::string quoteTree = CachedQuoteChain(cache, 20, 186);
  Workload wrapper;
  wrapper.name = "wrapper";
  wrapper.description = "v through the sh wrapper to a path of 20 names of 186 single quotes";
  wrapper.commands = {WrapperCommand("bash", 20, quoteTree), WrapperCommand("bash", 5, quoteTree),
                      WrapperCommand("dash", 20, quoteTree)};
  wrapper.expectations = {{0, quoteTree + "/"}, {0, quoteTree + "/"}, {0, quoteTree + "/"}};
  wrapper.ratios = {{0, 1, "<=", 6.0}, {0, 2, nullptr, 0}};
  wrapper.rounds = 7;
  wrapper.runsPerRound = 3;

  // The miss search when no directory is in memory: every listing waits
  // for the disk, and listing ahead lets many wait at once. The floor is
  // the bare walker listing the same directories with 16 threads.
  Workload cold;
  cold.name = "cold miss";
  cold.description = "the miss search with the page cache emptied before every run";
  cold.commands = {
      {"vtrail", {kVtrail, ".#", "#", "#", noMatch}, missTree},
      {"parallel walker", {kBareWalk, "parallel", "4", "16"}, missTree},
      {"vtrail, read-ahead off",
       {"env", "VTRAIL_READ_AHEAD=off", kVtrail, ".#", "#", "#", noMatch},
       missTree},
  };
  cold.expectations = {{1, ""}, {0, kMissWalked}, {1, ""}};
  cold.ratios = {{0, 1, "<=", 1.3}, {0, 2, "<=", 0.35}};
  if (HaveProgram("fdfind")) {
    cold.commands.push_back(
        {"fdfind -j 16",
         {"fdfind", "-j", "16", "--unrestricted", "--type", "d", "--min-depth", "4", "--max-depth",
          "4", "--ignore-case", "--max-results", "1", noMatch},
         missTree});
    cold.expectations.push_back({-1, ""});
    cold.ratios.push_back({0, 3, "<=", 0.5});
  }
  cold.rounds = 7;
  cold.runsPerRound = 1;
  cold.cold = true;

  // A system's root in small: one subtree under two names, and in every
  // deepest directory a link to itself and one to its grandparent, which
  // a search must never walk into. The floor follows links too, and skips
  // every directory already on its path.
  long subtree = 0, below = 1;
  for (int fanOut : rootFanOuts) subtree += below *= fanOut;
  const std::string rootWalked = std::to_string(1 + 2 * (subtree + 1)) + " directories listed, " +
                                 std::to_string(2 + 2 * subtree) + " subdirectories seen";
  // .# and seven more: eight wildcard levels.
  std::vector<std::string> eightLevels = {kVtrail, ".#"};
  eightLevels.insert(eightLevels.end(), 7, "#");
  eightLevels.push_back(noMatch);
  Workload rootShaped;
  rootShaped.name = "root-shaped miss";
  rootShaped.description =
      "usr (fan-out 10, 10, 10, 10) and lib -> usr, X11 -> . and up -> ../.. "
      "in every leaf; v .# and seven more # levels, then " +
      noMatch;
  std::vector<std::string> readAheadOff = eightLevels;
  readAheadOff.insert(readAheadOff.begin(), {"env", "VTRAIL_READ_AHEAD=off"});
  rootShaped.commands = {
      {"vtrail", eightLevels, rootTree},
      {"link walker", {kBareWalk, "links", "9"}, rootTree},
      {"vtrail, read-ahead off", readAheadOff, rootTree},
  };
  rootShaped.expectations = {{1, ""}, {0, rootWalked}, {1, ""}};
  rootShaped.ratios = {{0, 1, "<=", 1.3}, {0, 2, "<=", 1.05}};
  rootShaped.rounds = 9;
  rootShaped.runsPerRound = 1;

  std::vector<const Workload*> all = {&miss, &wide, &startUp, &wrapper, &rootShaped};
  if (DropPageCache()) {
    all.push_back(&cold);
  } else {
    std::printf("the page cache cannot be emptied here (root only): no cold workload\n");
  }

  std::vector<Result> results;
  for (const Workload* measured : all) {
    const Workload& workload = *measured;
    std::printf("%s: %s (%d rounds of %d run%s each)\n", workload.name.c_str(),
                workload.description.c_str(), workload.rounds, workload.runsPerRound,
                workload.runsPerRound == 1 ? "" : "s");
    CheckOnce(workload);
    std::fflush(stdout);
    results.push_back(Measure(workload));
  }

  std::printf("\n| workload | command | median time | peak RSS |\n|---|---|---|---|\n");
  for (std::size_t w = 0; w < all.size(); ++w) {
    for (std::size_t c = 0; c < all[w]->commands.size(); ++c) {
      std::printf("| %s | %s | %s | %s |\n", all[w]->name.c_str(),
                  all[w]->commands[c].label.c_str(),
                  Milliseconds(results[w].medianSeconds[c]).c_str(),
                  Mebibytes(results[w].peakKiB[c]).c_str());
    }
  }

  bool allMet = true;
  std::printf("\n| measure | target | median of rounds | |\n|---|---|---|---|\n");
  for (std::size_t w = 0; w < all.size(); ++w) {
    for (std::size_t r = 0; r < all[w]->ratios.size(); ++r) {
      const Ratio& ratio = all[w]->ratios[r];
      const double value = results[w].medianRatios[r];
      std::string target = "-", verdict = "";
      if (ratio.bound) {
        char text[32];
        std::snprintf(text, sizeof(text), "%s %.2f", ratio.bound, ratio.target);
        target = text;
        const bool met = ratio.bound[0] == '<' ? value <= ratio.target : value >= ratio.target;
        verdict = met ? "met" : "MISSED";
        allMet = allMet && met;
      }
      std::printf("| %s: %s / %s | %s | %.2f | %s |\n", all[w]->name.c_str(),
                  all[w]->commands[ratio.numerator].label.c_str(),
                  all[w]->commands[ratio.denominator].label.c_str(), target.c_str(), value,
                  verdict.c_str());
    }
  }
  const long missPeak = results[0].peakKiB[0];
  const bool memoryMet = missPeak <= 32 * 1024;
  allMet = allMet && memoryMet;
  std::printf("| miss: vtrail peak RSS | <= 32.0 MiB | %s | %s |\n", Mebibytes(missPeak).c_str(),
              memoryMet ? "met" : "MISSED");
  const long rootPeak = results[4].peakKiB[0];
  const bool rootMemoryMet = rootPeak <= 16 * 1024;
  allMet = allMet && rootMemoryMet;
  std::printf("| root-shaped miss: vtrail peak RSS | <= 16.0 MiB | %s | %s |\n",
              Mebibytes(rootPeak).c_str(), rootMemoryMet ? "met" : "MISSED");
  return allMet ? 0 : 1;
}
