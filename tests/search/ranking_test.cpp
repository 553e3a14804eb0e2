// The fast ranking against the plain insertion walk: the documented
// examples on both, then many random inputs on which the two must give the
// same list node for node.
#include "search/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "search/arena.h"
#include "search/candidates.h"
#include "tests/search/ranking_reference.h"

namespace {

// Candidates of one expansion in listing order; only the position and the
// path length take part in the ranking.
struct Candidate {
  int32_t position;
  std::size_t length;
};

using Ranker = PathNode* (*)(PathNode**, std::size_t);

PathNode* RankFast(PathNode** nodes, std::size_t count) {
  ArenaRewind(&scratchArena);  // as each expansion does before it ranks
  return RankCandidates(nodes, count);
}

// Ranks the candidates and returns their listing indexes in ranked order.
std::vector<std::size_t> Rank(Ranker rank, const std::vector<Candidate>& candidates) {
  std::vector<PathNode> nodes(candidates.size());
  std::vector<PathNode*> pointers;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    nodes[i].next = &nodes[0];  // garbage the ranking must overwrite
    nodes[i].matchPosition = candidates[i].position;
    nodes[i].pathLength = candidates[i].length;
    pointers.push_back(&nodes[i]);
  }
  std::vector<std::size_t> order;
  for (PathNode* node = rank(pointers.data(), pointers.size()); node; node = node->next) {
    order.push_back(static_cast<std::size_t>(node - nodes.data()));
    if (order.size() > nodes.size()) break;  // a cycle; the comparison shows it
  }
  return order;
}

// The documented examples: a parent path, the abbreviation, the listed
// subdirectory names, and the names in ranked order.
struct Example {
  const char* abbreviation;
  std::vector<std::string> listed;
  std::vector<std::string> ranked;
};

TEST(Ranking, DocumentedExamples) {
  const Example examples[] = {
      {"#", {"a", "b#", "#c"}, {"a", "#c", "b#"}},
      {"#ab", {"x#ab", "ab", "AB#AB"}, {"ab", "x#ab", "ab#ab"}},
      {"#", {"Windows", "bin", "Program Files", "tmp"}, {"windows", "bin", "tmp", "program files"}},
      {"ab", {"xab", "ab", "cab", "abc"}, {"ab", "abc", "xab", "cab"}},
      {"ab", {"ab", "zabcd", "zab"}, {"ab", "zab", "zabcd"}},
      {"ab", {"abcd", "ab"}, {"abcd", "ab"}},
      {"ab", {"xabcd", "xab", "ab", "yab"}, {"ab", "yab", "xabcd", "xab"}},
      {"", {"Users", "Temp"}, {"users", "temp"}},
  };
  const std::size_t parentLength = std::strlen("\\parent");
  for (const Example& example : examples) {
    SCOPED_TRACE(std::string("abbreviation \"") + example.abbreviation + "\"");
    std::vector<std::string> names;
    std::vector<Candidate> candidates;
    for (std::string name : example.listed) {
      ascii::LowerInPlace(name.data(), name.size());
      const int32_t position = MatchPosition(
          example.abbreviation, std::strlen(example.abbreviation), name.data(), name.size());
      ASSERT_TRUE(position != 0 || example.abbreviation[0] == '#') << name;
      names.push_back(name);
      candidates.push_back({position, parentLength + 1 + name.size()});
    }
    for (Ranker rank : {RankByInsertion, RankFast}) {
      std::vector<std::string> ranked;
      for (std::size_t index : Rank(rank, candidates)) ranked.push_back(names[index]);
      EXPECT_EQ(ranked, example.ranked) << (rank == RankFast ? "fast" : "reference");
    }
  }
}

TEST(Ranking, EmptyListHasNoHead) {
  EXPECT_EQ(RankCandidates(nullptr, 0), nullptr);
  EXPECT_EQ(RankByInsertion(nullptr, 0), nullptr);
}

// The list a ranking that forgot the first node's special rule would give:
// the earliest-listed node of the lowest position, then everything else by
// position and length, ties in listing order.
std::vector<std::size_t> SortedBehindHead(const std::vector<Candidate>& candidates) {
  std::vector<std::size_t> order(candidates.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (order.empty()) return order;
  std::size_t head = 0;
  for (std::size_t i = 1; i < candidates.size(); ++i)
    if (candidates[i].position < candidates[head].position) head = i;
  order.erase(order.begin() + static_cast<std::ptrdiff_t>(head));
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (candidates[a].position != candidates[b].position)
      return candidates[a].position < candidates[b].position;
    return candidates[a].length < candidates[b].length;
  });
  order.insert(order.begin(), head);
  return order;
}

// Whether a node that was passed as head is later joined by a shorter node
// of its own position, which must stop in front of it.
bool HasShorterArrivalAfterDemotion(const std::vector<Candidate>& candidates) {
  std::vector<Candidate> demoted;
  std::size_t head = 0;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    const Candidate& c = candidates[i];
    if (c.position < candidates[head].position) {
      demoted.push_back(candidates[head]);
      head = i;
      continue;
    }
    for (const Candidate& d : demoted)
      if (d.position == c.position && c.length < d.length) return true;
  }
  return false;
}

using Generator = std::vector<Candidate> (*)(std::mt19937_64&);

int Uniform(std::mt19937_64& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

std::size_t Length(int value) { return static_cast<std::size_t>(value); }

// Few positions and lengths: ties everywhere.
std::vector<Candidate> Ties(std::mt19937_64& random) {
  std::vector<Candidate> candidates(Length(Uniform(random, 1, 40)));
  for (Candidate& c : candidates) c = {Uniform(random, 0, 3), Length(Uniform(random, 2, 5))};
  return candidates;
}

// A wildcard level: most names lack the abbreviation and sit at 0.
std::vector<Candidate> WildcardZeros(std::mt19937_64& random) {
  std::vector<Candidate> candidates(Length(Uniform(random, 1, 60)));
  for (Candidate& c : candidates)
    c = {Uniform(random, 0, 9) < 8 ? 0 : Uniform(random, 1, 4), Length(Uniform(random, 1, 6))};
  return candidates;
}

// Runs of new first nodes, each lower than the last, mixed with arrivals of
// the passed heads' positions a little shorter, as long, or a little longer.
std::vector<Candidate> NewFirstRuns(std::mt19937_64& random) {
  std::vector<Candidate> candidates;
  const std::size_t count = Length(Uniform(random, 1, 80));
  int lowest = Uniform(random, 4, 12);
  candidates.push_back({lowest, Length(Uniform(random, 3, 9))});
  while (candidates.size() < count) {
    const int choice = Uniform(random, 0, 9);
    if (choice < 2 && lowest > 0) {
      for (int run = Uniform(random, 1, 3); run > 0 && lowest > 0; --run) {
        lowest -= Uniform(random, 1, std::min(lowest, 3));
        candidates.push_back({lowest, Length(Uniform(random, 2, 9))});
      }
    } else if (choice < 8) {
      const Candidate& earlier = candidates[Length(Uniform(random, 0, int(candidates.size()) - 1))];
      const int delta = Uniform(random, -2, 2);
      candidates.push_back({earlier.position, Length(std::max(1, int(earlier.length) + delta))});
    } else {
      candidates.push_back({Uniform(random, 0, 12), Length(Uniform(random, 2, 9))});
    }
  }
  return candidates;
}

// Long lists over a wider spread.
std::vector<Candidate> Long(std::mt19937_64& random) {
  std::vector<Candidate> candidates(Length(Uniform(random, 100, 3000)));
  int lowest = 12;
  for (Candidate& c : candidates) {
    if (Uniform(random, 0, 99) == 0 && lowest > 0) --lowest;
    c = {Uniform(random, 0, 19) == 0 ? lowest : Uniform(random, lowest, 12),
         Length(Uniform(random, 1, 25))};
  }
  return candidates;
}

// Positions and lengths far apart, beyond what a table indexed by them
// should cover.
std::vector<Candidate> Spread(std::mt19937_64& random) {
  std::vector<Candidate> candidates(Length(Uniform(random, 1, 50)));
  for (Candidate& c : candidates) {
    const bool far = Uniform(random, 0, 3) == 0;
    c = {far ? Uniform(random, 0, 1 << 30) : Uniform(random, 0, 3),
         Length(far ? Uniform(random, 1, 1 << 30) : Uniform(random, 1, 5))};
  }
  return candidates;
}

std::string Describe(const std::vector<Candidate>& candidates) {
  std::string text;
  for (const Candidate& c : candidates)
    text += "(" + std::to_string(c.position) + "," + std::to_string(c.length) + ")";
  return text;
}

TEST(Ranking, SameAsInsertionWalkOnRandomInputs) {
  struct Shape {
    const char* name;
    Generator generate;
    int cases;
  };
  const Shape shapes[] = {
      {"ties", Ties, 20000},
      {"wildcard zeros", WildcardZeros, 20000},
      {"runs of new first nodes", NewFirstRuns, 20000},
      {"long", Long, 300},
      {"spread", Spread, 5000},
  };
  for (const Shape& shape : shapes) {
    std::mt19937_64 random(0x5eed0000u + shape.cases);
    int beatsPlainSort = 0;
    int shorterAfterDemotion = 0;
    for (int i = 0; i < shape.cases; ++i) {
      const std::vector<Candidate> candidates = shape.generate(random);
      const std::vector<std::size_t> expected = Rank(RankByInsertion, candidates);
      ASSERT_EQ(expected.size(), candidates.size());
      const std::vector<std::size_t> actual = Rank(RankFast, candidates);
      ASSERT_EQ(actual, expected) << shape.name << " case " << i << ": " << Describe(candidates);
      if (expected != SortedBehindHead(candidates)) ++beatsPlainSort;
      if (HasShorterArrivalAfterDemotion(candidates)) ++shorterAfterDemotion;
    }
    RecordProperty(std::string(shape.name) + " unlike a plain sort", beatsPlainSort);
    if (shape.generate == NewFirstRuns || shape.generate == Long) {
      // These shapes exist to reach the head's special rule; make sure
      // they still do.
      EXPECT_GT(beatsPlainSort, shape.cases / 10) << shape.name;
      EXPECT_GT(shorterAfterDemotion, shape.cases / 10) << shape.name;
    }
  }
}

}  // namespace
