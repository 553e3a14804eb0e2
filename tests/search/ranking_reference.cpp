#include "tests/search/ranking_reference.h"

namespace {

// Puts `node` into the list headed by *head: in front of the head only with
// a strictly lower position; otherwise behind every later node that has a
// lower position, or the same position and a path no longer than its own.
void Insert(PathNode** head, PathNode* node) {
  const int32_t position = node->matchPosition;
  const std::size_t length = node->pathLength;
  if (!*head) {
    node->next = nullptr;
    *head = node;
    return;
  }
  if (position < (*head)->matchPosition) {
    node->next = *head;
    *head = node;
    return;
  }
  PathNode* after = *head;
  while (PathNode* successor = after->next) {
    const bool passes = position > successor->matchPosition ||
                        (position == successor->matchPosition && length >= successor->pathLength);
    if (!passes) break;
    after = successor;
  }
  node->next = after->next;
  after->next = node;
}

}  // namespace

PathNode* RankByInsertion(PathNode** nodes, std::size_t count) {
  PathNode* head = nullptr;
  for (std::size_t i = 0; i < count; ++i) Insert(&head, nodes[i]);
  return head;
}
