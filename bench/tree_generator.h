// Directory trees for the benchmarks, the same for a given shape every time.
#ifndef VTRAIL_BENCH_TREE_GENERATOR_H_
#define VTRAIL_BENCH_TREE_GENERATOR_H_

#include <string>
#include <vector>

// Makes `root` and below it fanOuts[0] subdirectories, fanOuts[1] in each
// of those, and so on. Names mix upper and lower case, blanks and digits,
// are unique among siblings and never contain q, x or j. Ends the process
// with a message when a directory cannot be made.
void GenerateTree(const std::string& root, const std::vector<int>& fanOuts);

// A tree shaped like a system's root: `root`/usr, a GenerateTree of the
// fan-outs; `root`/lib, a link to usr (one subtree under two names); and
// in every deepest directory a link to itself (X11 -> .) and one to its
// grandparent (up -> ../..).
void GenerateRootShapedTree(const std::string& root, const std::vector<int>& fanOuts);

// The name of child `index` of a directory, as GenerateTree makes it; the
// same seed gives the same name.
std::string GeneratedName(unsigned long long seed, int index);

#endif  // VTRAIL_BENCH_TREE_GENERATOR_H_
