// The ranking of one expansion alone, the fast one beside the plain
// insertion walk, at 1,000, 10,000 and 100,000 candidates.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "search/arena.h"
#include "search/ranking.h"
#include "search/search_state.h"
#include "tests/search/ranking_reference.h"

namespace {

enum Shape { kWorst, kRandom, kNewFirst };

// Candidates (position, path length) in listing order.
std::vector<PathNode> MakeNodes(Shape shape, std::size_t count) {
  std::vector<PathNode> nodes(count);
  std::mt19937_64 random(count);
  std::uniform_int_distribution<int> position(0, 8);
  std::uniform_int_distribution<int> length(10, 40);
  for (std::size_t i = 0; i < count; ++i) {
    PathNode& node = nodes[i];
    node.path = nullptr;
    switch (shape) {
      case kWorst:
        // The insertion walk's worst: one position, each path at least as
        // long as those before, so every node walks the whole list.
        node.matchPosition = 0;
        node.pathLength = 10 + i / 64;
        break;
      case kRandom:
        node.matchPosition = position(random);
        node.pathLength = static_cast<std::size_t>(length(random));
        break;
      case kNewFirst:
        // Every node passes the head: the most first nodes passed over.
        node.matchPosition = static_cast<int32_t>(count - i);
        node.pathLength = static_cast<std::size_t>(length(random));
        break;
    }
  }
  return nodes;
}

template <bool kFast>
void BM_Ranking(benchmark::State& state) {
  const auto shape = static_cast<Shape>(state.range(0));
  const auto count = static_cast<std::size_t>(state.range(1));
  std::vector<PathNode> nodes = MakeNodes(shape, count);
  std::vector<PathNode*> pointers;
  for (PathNode& node : nodes) pointers.push_back(&node);
  for (auto _ : state) {
    PathNode* head;
    if (kFast) {
      ArenaRewind(&scratchArena);  // as every expansion does
      head = RankCandidates(pointers.data(), count);
    } else {
      head = RankByInsertion(pointers.data(), count);
    }
    benchmark::DoNotOptimize(head);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
  state.SetLabel(shape == kWorst ? "worst" : shape == kRandom ? "random" : "new first nodes");
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  for (int shape : {kWorst, kRandom, kNewFirst})
    for (int count : {1000, 10000, 100000}) benchmark->Args({shape, count});
  benchmark->ArgNames({"shape", "n"})->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_Ranking, true)->Name("fast")->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Ranking, false)->Name("insertion walk")->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
