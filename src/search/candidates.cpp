#include "search/candidates.h"

#include <cstring>
#include <string>
#include <string_view>

#include "host/ascii.h"
#include "host/host.h"
#include "host/skip_patterns.h"
#include "search/arena.h"
#include "search/ranking.h"
#include "search/search_state.h"

namespace {

// The subdirectories of the listing under way, in listing order.
struct Listing {
  SubdirEntry* first;
  SubdirEntry* last;
  std::size_t count;
  std::size_t longestName;
};
Listing listing;

void AddListedEntry(const char* name, std::size_t length, bool isDirectory,
                    const host::DirectoryIdentity* linkTarget) {
  if (!isDirectory || ascii::IsDotName(name, length)) return;
  auto* entry =
      static_cast<SubdirEntry*>(ArenaAllocate(&scratchArena, sizeof(SubdirEntry) + length + 1));
  entry->next = nullptr;
  entry->nameLength = length;
  std::memcpy(entry->Name(), name, length + 1);
  entry->linkTarget = nullptr;
  if (linkTarget) {
    auto* target = static_cast<host::DirectoryIdentity*>(
        ArenaAllocate(&scratchArena, sizeof(host::DirectoryIdentity)));
    *target = *linkTarget;
    entry->linkTarget = target;
  }
  if (listing.last)
    listing.last->next = entry;
  else
    listing.first = entry;
  listing.last = entry;
  ++listing.count;
  if (length > listing.longestName) listing.longestName = length;
}

// A candidate's path: the parent's path, a separator, then the name as the
// platform needs it to reach the directory.
PathNode* NewCandidateNode(const PathNode* parent, std::size_t parentLength,
                           const SubdirEntry* entry, const char* lowerName) {
  const std::size_t length = parentLength + 1 + entry->nameLength;
  PathNode* node = AllocatePathNode(LevelArena(search.level), length);
  if (entry->linkTarget) {
    auto* target = static_cast<host::DirectoryIdentity*>(
        ArenaAllocate(LevelArena(search.level), sizeof(host::DirectoryIdentity)));
    *target = *entry->linkTarget;
    node->identity = target;
  }
  std::memcpy(node->path, parent->path, parentLength);
  node->path[parentLength] = host::kPathSeparator;
  std::memcpy(node->path + parentLength + 1, host::kNamesKeepCase ? entry->Name() : lowerName,
              entry->nameLength);
  return node;
}

// Tells the host the order in which the search will list this level's
// candidates, so that it can read them ahead.
void ExpectToList(const PathNode* head, std::size_t count) {
  if (count == 0) return;
  auto** paths = static_cast<const char**>(ArenaAllocate(&scratchArena, sizeof(char*) * count));
  std::size_t i = 0;
  for (const PathNode* node = head; node; node = node->next) paths[i++] = node->path;
  // The abbreviation of the level below these, which their listings are
  // matched against.
  std::string below = search.args[search.level + 1 - search.patternOffset];
  ascii::LowerInPlace(below.data(), below.size());
  const bool wildcard = below[0] == '#';
  host::ExpectListings(paths, i, wildcard ? nullptr : below.c_str(),
                       search.level + 1 != LastLevel());
}

// The directories above the start directory of a start-here search, for
// a link that leads back to one of them.
void IdentifyStartAncestors() {
  search.startAncestorsKnown = true;
  const PathNode* start = search.candidateLists[search.startLevel];
  auto* identities = static_cast<host::DirectoryIdentity*>(
      ArenaAllocate(&recordArena, sizeof(host::DirectoryIdentity) * (start->pathLength + 1)));
  std::string prefix;
  int32_t count = 0;
  if (start->pathLength > 1 && host::IdentifyDirectory("", &identities[count])) ++count;
  for (std::size_t at = 1; at < start->pathLength; ++at) {
    if (start->path[at] != host::kPathSeparator) continue;
    prefix.assign(start->path, at);
    if (host::IdentifyDirectory(prefix.c_str(), &identities[count])) ++count;
  }
  search.startAncestors = identities;
  search.startAncestorCount = count;
}

// Whether a link leads to a directory on the path being searched, the
// start directory's own ancestors included: a path through it would only
// name again directories the path already holds, at every level deeper.
bool LeadsBackIntoPath(const host::DirectoryIdentity& target) {
  for (int32_t level = search.level - 1; level >= search.startLevel; --level) {
    const host::DirectoryIdentity* identity = IdentityOf(search.currentCandidates[level], level);
    if (identity && *identity == target) return true;
  }
  if (!search.startAncestorsKnown) IdentifyStartAncestors();
  for (int32_t i = 0; i < search.startAncestorCount; ++i) {
    if (search.startAncestors[i] == target) return true;
  }
  return false;
}

}  // namespace

int32_t MatchPosition(const char* abbreviation, std::size_t abbreviationLength, const char* name,
                      std::size_t nameLength) {
  if (abbreviationLength == 0) return 1;
  const std::size_t offset =
      std::string_view(name, nameLength).find(std::string_view(abbreviation, abbreviationLength));
  if (offset == std::string_view::npos) return 0;
  return static_cast<int32_t>(offset + 1);
}

void ExpandCandidate() {
  PathNode* parent = search.currentCandidates[search.level];
  // A root node's empty path names no directory; its root was made current
  // when the drive was entered, if it could be.
  const bool entered =
      parent->pathLength == 0 ? search.rootEntered : host::MakePathCurrent(parent->path);

  ++search.level;
  char* abbreviation = search.args[search.level - search.patternOffset];
  const std::size_t abbreviationLength = std::strlen(abbreviation);
  ascii::LowerInPlace(abbreviation, abbreviationLength);
  const bool wildcard = abbreviation[0] == '#';

  ArenaRewind(&scratchArena);
  // The level's candidates before these are behind the search for good.
  ArenaRewind(LevelArena(search.level));
  listing = Listing{};
  // A directory that cannot be entered lists as empty, never as whatever
  // directory happens to be current.
  if (entered) host::ListCurrentDirectory(AddListedEntry, wildcard ? nullptr : abbreviation);

  // A start-here node at a drive root has the path of one separator; its
  // children's paths must start with one separator, not two.
  const bool parentIsLoneSeparator =
      parent->pathLength == 1 && parent->path[0] == host::kPathSeparator;
  const std::size_t parentLength = parentIsLoneSeparator ? 0 : parent->pathLength;

  auto** candidates =
      static_cast<PathNode**>(ArenaAllocate(&scratchArena, sizeof(PathNode*) * listing.count));
  auto* lowerName = static_cast<char*>(ArenaAllocate(&scratchArena, listing.longestName + 1));
  std::size_t candidateCount = 0;
  // What the configuration says never to search is no candidate: never
  // entered, listed or read ahead.
  const bool skipping = host::SkipsAny();
  std::string whole = skipping ? host::DrivePrefix() : "";
  const std::size_t prefixLength = whole.size();
  for (const SubdirEntry* entry = listing.first; entry; entry = entry->next) {
    std::memcpy(lowerName, entry->Name(), entry->nameLength + 1);
    ascii::LowerInPlace(lowerName, entry->nameLength);
    const int32_t position =
        MatchPosition(abbreviation, abbreviationLength, lowerName, entry->nameLength);
    if (position == 0 && !wildcard) continue;
    if (entry->linkTarget && LeadsBackIntoPath(*entry->linkTarget)) continue;
    PathNode* node = NewCandidateNode(parent, parentLength, entry, lowerName);
    if (skipping) {
      whole.resize(prefixLength);
      whole.append(node->path, node->pathLength);
      if (host::IsSkipped(whole.data(), whole.size())) continue;
    }
    node->matchPosition = position;
    candidates[candidateCount++] = node;
  }
  if (candidateCount > 0 && parentIsLoneSeparator) {
    parent->path[0] = '\0';
    parent->pathLength = 0;
  }

  PathNode* head = RankCandidates(candidates, candidateCount);
  search.candidateLists[search.level] = head;
  search.currentCandidates[search.level] = head;
  if (search.level < LastLevel()) ExpectToList(head, candidateCount);
}
