/*
 * Allocates, links, climbs and frees B-tree nodes without knowing the key and value types: a
 * node's size and the start of its edges come from the NodeLayout passed in. Functions that move
 * runs of edges copy the pointers and then run relink over the changed slots, because the climbing
 * functions follow parent and index_in_parent without searching. Climbs that may run off the tree
 * stop at a null parent, which allocate gives a new node and pop_internal_level restores for a new
 * root. Keys and values are never moved or destroyed here, and apart from the zero of a new node,
 * len is left to the caller.
 */
#include "alloc/src/collections/btree/node.h"

#include "alloc/src/alloc/global.h"
#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"
#include "core/src/str/str.h"

namespace vesk::alloc::collections::btree::detail {

// The switch has no default, so a new Check needs its own case here; without one the panic would
// carry a default-constructed message.
void check_failed(Check check) {
  Str message;
  switch (check) {
  case Check::EmptyInternalNode: message = "internal error: entered unreachable code: empty internal node"; break;
  case Check::EdgeHeightInNode: message = "assertion failed: edge.height == self.node.height - 1"; break;
  case Check::IndexBelowCapacity: message = "assertion failed: idx < CAPACITY"; break;
  case Check::SameLength: message = "assertion failed: src.len() == dst.len()"; break;
  case Check::MergedLength: message = "assertion failed: new_left_len <= CAPACITY"; break;
  case Check::RightRoomForSteal: message = "assertion failed: old_right_len + count <= CAPACITY"; break;
  case Check::LeftHasEnough: message = "assertion failed: old_left_len >= count"; break;
  case Check::RightHasEnough: message = "assertion failed: old_right_len >= count"; break;
  case Check::LeftRoomForSteal: message = "assertion failed: old_left_len + count <= CAPACITY"; break;
  case Check::RootHasHeight: message = "assertion failed: self.height > 0"; break;
  }
  core::panicking::panic(message, Location::caller());
}

namespace {

// The bytes of one edge (a child pointer), for the edge moves below.
constexpr usize EDGE_BYTES = sizeof(void*);
static_assert(EDGE_BYTES == sizeof(NodeHeader*)); // NOLINT(bugprone-sizeof-expression)

// Only the header is written. Key, value and edge slots stay uninitialised, so a caller fills them
// before it raises len or links children.
NodeHeader* allocate(usize size, usize align) {
  u8* block = alloc::alloc(Layout{size, align});
  if (block == nullptr) [[unlikely]]
    alloc::handle_alloc_error(Layout{size, align});
  auto* node = reinterpret_cast<NodeHeader*>(block);
  node->parent = nullptr;
  node->index_in_parent = 0;
  node->len = 0;
  return node;
}

// Both bounds are inclusive, and from > to writes nothing. Each child in the range must already be
// a valid pointer, since its header is written. An edge index is at most CAPACITY, 11, so the cast
// to u16 loses nothing.
void relink(NodeHeader* node, NodeHeader** children, usize from, usize to) {
  for (usize i = from; i <= to; ++i) {
    children[i]->parent = node;
    children[i]->index_in_parent = static_cast<u16>(i);
  }
}

} // namespace

NodeHeader* new_leaf(const NodeLayout& layout) { return allocate(layout.leaf_size, layout.align); }
NodeHeader* new_internal(const NodeLayout& layout) { return allocate(layout.internal_size, layout.align); }

// The height must be the node's own as far as leaf or internal goes, because it selects the size
// given back to the allocator. Live keys and values must have been moved out or destroyed before.
void free_node(NodeHeader* node, usize height, const NodeLayout& layout) {
  alloc::dealloc(reinterpret_cast<u8*>(node),
                 Layout{height == 0 ? layout.leaf_size : layout.internal_size, layout.align});
}

void link_children(NodeHeader* node, usize from, usize to, const NodeLayout& layout) {
  relink(node, edges(node, layout), from, to);
}

// The new root has one edge and len 0, a state that lasts only until the caller adds an entry and
// its right edge. A leaf root of height 0 ends up as edge 0 of a root of height 1.
void push_internal_level(Root& root, const NodeLayout& layout) {
  NodeHeader* top = new_internal(layout);
  edges(top, layout)[0] = root.node;
  root.node->parent = top;
  root.node->index_in_parent = 0;
  root.node = top;
  root.height += 1;
}

void pop_internal_level(Root& root, const NodeLayout& layout) {
  if (root.height == 0) [[unlikely]]
    check_failed(Check::RootHasHeight);
  // Edge 0 is read and its parent cleared before the old root is freed. Other edges of the old
  // root are not looked at, so their subtrees must already be gone or merged into edge 0.
  NodeHeader* top = root.node;
  root.node = edges(top, layout)[0];
  root.node->parent = nullptr;
  root.height -= 1;
  // Any height above 0 selects the internal size, so 1 serves whatever the real height was.
  free_node(top, 1, layout);
}

void insert_edge(NodeHeader* node, usize height, usize index, usize len, NodeHeader* child, usize child_height,
                 const NodeLayout& layout) {
  if (child_height + 1 != height) [[unlikely]]
    check_failed(Check::EdgeHeightInNode);
  if (index >= CAPACITY + 1) [[unlikely]]
    check_failed(Check::IndexBelowCapacity);
  NodeHeader** children = edges(node, layout);
  // Edges index + 1..=len move up to index + 2..=len + 1.
  __builtin_memmove(children + index + 2, children + index + 1, (len - index) * EDGE_BYTES);
  children[index + 1] = child;
  // The shifted edges need new back-links as well as the child. With len 5 and index 2, edges
  // 3..=5 move to 4..=6, the child takes 3, and 3..=6 are relinked.
  relink(node, children, index + 1, len + 1);
}

// Edge middle stays on the left and entry middle belongs to neither half. With len 11 and middle
// 5, edges 6..=11 become edges 0..=5 of the right node.
void split_edges(NodeHeader* left, NodeHeader* right, usize middle, usize len, const NodeLayout& layout) {
  NodeHeader** from = edges(left, layout);
  NodeHeader** to = edges(right, layout);
  const usize count = len - middle;
  // A node has one edge more than entries, so right->len must be set before this call. The check
  // also rejects a count of 0, which keeps count - 1 below from wrapping.
  if (count != static_cast<usize>(right->len) + 1) [[unlikely]]
    check_failed(Check::SameLength);
  __builtin_memcpy(to, from + middle + 1, count * EDGE_BYTES);
  relink(right, to, 0, count - 1);
}

// The entry that separated the two nodes sits between their edges, hence the + 1. Two nodes of 5
// entries merge to 11: right edges 0..=5 land at 6..=11 and fill the node. The caller ensures that
// left_len + 1 + right_len is at most CAPACITY, and frees the right node.
void merge_edges(NodeHeader* left, usize left_len, NodeHeader* right, usize right_len, const NodeLayout& layout) {
  NodeHeader** to = edges(left, layout);
  __builtin_memcpy(to + left_len + 1, edges(right, layout), (right_len + 1) * EDGE_BYTES);
  relink(left, to, left_len + 1, left_len + 1 + right_len);
}

void remove_parent_edge(NodeHeader* parent, usize index, usize parent_len, const NodeLayout& layout) {
  // Edges index + 1..=parent_len move down by one over edge index.
  NodeHeader** children = edges(parent, layout);
  __builtin_memmove(children + index, children + index + 1, (parent_len - index) * EDGE_BYTES);
  // Removing the last edge shifts nothing. The test also keeps parent_len - 1 from wrapping when
  // parent_len is 0.
  if (index < parent_len) relink(parent, children, index, parent_len - 1);
}

// With 8 entries left, 4 right and a count of 2, right edges 0..=4 move to 2..=6 and left edges
// 7..=8 become 0..=1.
void steal_left_edges(NodeHeader* left, usize old_left_len, NodeHeader* right, usize old_right_len, usize count,
                      const NodeLayout& layout) {
  NodeHeader** from = edges(left, layout);
  NodeHeader** to = edges(right, layout);
  // The gap must open before the copy, which would otherwise overwrite the right node's first
  // edges. All edges of the right node change index, so all are relinked.
  __builtin_memmove(to + count, to, (old_right_len + 1) * EDGE_BYTES);
  __builtin_memcpy(to, from + old_left_len - count + 1, count * EDGE_BYTES);
  relink(right, to, 0, old_right_len + count);
}

// With 4 entries left, 8 right and a count of 2, right edges 0..=1 become left edges 5..=6, then
// right edges 2..=8 close up to 0..=6. Copying out comes first because closing the gap overwrites
// the stolen slots.
void steal_right_edges(NodeHeader* left, usize old_left_len, NodeHeader* right, usize old_right_len, usize count,
                       const NodeLayout& layout) {
  NodeHeader** to = edges(left, layout);
  NodeHeader** from = edges(right, layout);
  __builtin_memcpy(to + old_left_len + 1, from, count * EDGE_BYTES);
  relink(left, to, old_left_len + 1, old_left_len + count);
  __builtin_memmove(from, from + count, (old_right_len - count + 1) * EDGE_BYTES);
  relink(right, from, 0, old_right_len - count);
}

void move_edge_suffix(NodeHeader* left, usize index, usize len, NodeHeader* right, const NodeLayout& layout) {
  NodeHeader** from = edges(left, layout);
  NodeHeader** to = edges(right, layout);
  const usize count = len - index;
  __builtin_memcpy(to + 1, from + index + 1, count * EDGE_BYTES);
  // Edge 0 of the right node keeps the back-link it has. With index equal to len, count is 0 and
  // nothing is copied or relinked.
  relink(right, to, 1, count);
}

usize count_entries(Root root, const NodeLayout& layout) {
  if (root.node == nullptr) return 0;
  usize total = root.node->len;
  if (root.height == 0) return total;
  NodeHeader** children = edges(root.node, layout);
  // The bound is inclusive because a node with len entries has len + 1 children. Recursion goes as
  // deep as the tree is high.
  for (usize i = 0; i <= root.node->len; ++i) total += count_entries(Root{children[i], root.height - 1}, layout);
  return total;
}

EdgePosition first_leaf_edge(NodeHeader* node, usize height, const NodeLayout& layout) {
  while (height > 0) {
    node = edges(node, layout)[0];
    --height;
  }
  return EdgePosition{node, 0, 0};
}

void next_kv_slow(EdgePosition& position, EdgePosition& next_leaf, const NodeLayout& layout) {
  NodeHeader* node = position.node;
  usize height = position.height;
  usize index = position.index;
  // Edge i lies just before entry i, so a node left through its parent's edge 2 leads to entry 2
  // there, if the parent has more than 2 entries. There is no test for a null parent: the caller
  // must know that a next entry exists.
  while (index >= node->len) {
    index = node->index_in_parent;
    node = node->parent;
    ++height;
  }
  position = EdgePosition{node, height, index};
  if (height == 0) {
    next_leaf = EdgePosition{node, 0, index + 1};
  } else {
    next_leaf = first_leaf_edge(edges(node, layout)[index + 1], height - 1, layout);
  }
}

EdgePosition advance_kv(EdgePosition kv, const NodeLayout& layout) {
  // Here the returned leaf edge 0 is read as entry 0 of that leaf, which relies on the leaf not
  // being empty.
  if (kv.height > 0) return first_leaf_edge(edges(kv.node, layout)[kv.index + 1], kv.height - 1, layout);
  NodeHeader* node = kv.node;
  usize height = 0;
  usize index = kv.index + 1;
  while (index >= node->len) {
    // Running out of entries at the root means kv was the last one.
    if (node->parent == nullptr) return EdgePosition{nullptr, 0, 0};
    index = node->index_in_parent;
    node = node->parent;
    ++height;
  }
  return EdgePosition{node, height, index};
}

void dying_next_kv_slow(EdgePosition& position, EdgePosition& next_leaf, const NodeLayout& layout) {
  NodeHeader* node = position.node;
  usize height = position.height;
  usize index = position.index;
  while (index >= node->len) {
    // Parent and index are read before the node is freed. The node can go because the walk has
    // passed its last entry; the node that holds the found entry stays allocated for the caller to
    // read.
    NodeHeader* parent = node->parent;
    index = node->index_in_parent;
    free_node(node, height, layout);
    node = parent;
    ++height;
  }
  position = EdgePosition{node, height, index};
  if (height == 0) {
    next_leaf = EdgePosition{node, 0, index + 1};
  } else {
    next_leaf = first_leaf_edge(edges(node, layout)[index + 1], height - 1, layout);
  }
}

EdgePosition last_leaf_edge(NodeHeader* node, usize height, const NodeLayout& layout) {
  while (height > 0) {
    // The last edge has index len, so each level must have its current len, unlike the descent
    // along edge 0.
    node = edges(node, layout)[node->len];
    --height;
  }
  return EdgePosition{node, 0, node->len};
}

// Entry i lies between edges i and i + 1. After leaf entry 3 comes edge 4 of the same leaf; after
// an internal entry 3 comes the leftmost leaf edge under child 4.
EdgePosition leaf_edge_after_kv(EdgePosition kv, const NodeLayout& layout) {
  if (kv.height == 0) return EdgePosition{kv.node, 0, kv.index + 1};
  return first_leaf_edge(edges(kv.node, layout)[kv.index + 1], kv.height - 1, layout);
}

EdgePosition leaf_edge_before_kv(EdgePosition kv, const NodeLayout& layout) {
  if (kv.height == 0) return EdgePosition{kv.node, 0, kv.index};
  return last_leaf_edge(edges(kv.node, layout)[kv.index], kv.height - 1, layout);
}

EdgePosition kv_after_leaf_edge(EdgePosition edge, const NodeLayout& layout) {
  (void)layout;
  NodeHeader* node = edge.node;
  usize height = 0;
  usize index = edge.index;
  // An edge that is not at the end of its leaf names its entry directly, with no climb. An empty
  // root leaf has 0 >= 0 and no parent, so it gives the null node.
  while (index >= node->len) {
    if (node->parent == nullptr) return EdgePosition{nullptr, 0, 0};
    index = node->index_in_parent;
    node = node->parent;
    ++height;
  }
  return EdgePosition{node, height, index};
}

EdgePosition kv_before_leaf_edge(EdgePosition edge, const NodeLayout& layout) {
  (void)layout;
  NodeHeader* node = edge.node;
  usize height = 0;
  usize index = edge.index;
  // Edge 0 has no entry before it in its node, so the climb goes on until the index is at least 1,
  // and index - 1 below cannot wrap. A node under its parent's edge 3 leads to entry 2 there.
  while (index == 0) {
    if (node->parent == nullptr) return EdgePosition{nullptr, 0, 0};
    index = node->index_in_parent;
    node = node->parent;
    ++height;
  }
  return EdgePosition{node, height, index - 1};
}

void prev_kv_slow(EdgePosition& position, EdgePosition& previous_leaf, const NodeLayout& layout) {
  NodeHeader* node = position.node;
  usize height = position.height;
  usize index = position.index;
  // As in next_kv_slow, a null parent is not tested, so an entry before the position must exist.
  while (index == 0) {
    index = node->index_in_parent;
    node = node->parent;
    ++height;
  }
  position = EdgePosition{node, height, index - 1};
  previous_leaf = leaf_edge_before_kv(position, layout);
}

void dying_prev_kv_slow(EdgePosition& position, EdgePosition& previous_leaf, const NodeLayout& layout) {
  NodeHeader* node = position.node;
  usize height = position.height;
  usize index = position.index;
  while (index == 0) {
    NodeHeader* parent = node->parent;
    index = node->index_in_parent;
    free_node(node, height, layout);
    node = parent;
    ++height;
  }
  position = EdgePosition{node, height, index - 1};
  // The descent starts at the edge before the found entry, to the left of the nodes just freed, so
  // it does not touch them.
  previous_leaf = leaf_edge_before_kv(position, layout);
}

void free_two_paths(NodeHeader* front, NodeHeader* back, const NodeLayout& layout) {
  // Both start at the leaves, so they climb in step and meet at their
  // lowest common ancestor, from where on they are one path.
  usize height = 0;
  while (front != nullptr) {
    NodeHeader* front_parent = front->parent;
    NodeHeader* back_parent = back->parent;
    // Once the paths have met, back equals front and only the next line frees the node. Both
    // parents were read beforehand, since either node may be gone by the next round.
    if (back != front) free_node(back, height, layout);
    free_node(front, height, layout);
    front = front_parent;
    back = back_parent;
    ++height;
  }
}

// The height grows with each step because only the starting node can be a leaf, and the sizes
// differ.
void free_ancestors(NodeHeader* node, usize height, const NodeLayout& layout) {
  while (node != nullptr) {
    NodeHeader* parent = node->parent;
    free_node(node, height, layout);
    node = parent;
    ++height;
  }
}

void free_tree(Root root, const NodeLayout& layout) {
  if (root.node == nullptr) return;
  // Post-order without a stack: go down the first edges, free a node once
  // its last child is done, and continue with the next edge of its parent.
  EdgePosition at = first_leaf_edge(root.node, root.height, layout);
  NodeHeader* node = at.node;
  usize height = 0;
  for (;;) {
    NodeHeader* parent = node->parent;
    const usize index = node->index_in_parent;
    free_node(node, height, layout);
    if (parent == nullptr) return;
    ++height;
    // The parent is still allocated here, as it is freed only after its last child. With 2 entries
    // it has children 0..=2: after child 1 the walk goes down into child 2, and after child 2 it
    // frees the parent.
    if (index < parent->len) {
      EdgePosition next = first_leaf_edge(edges(parent, layout)[index + 1], height - 1, layout);
      node = next.node;
      height = 0;
    } else {
      node = parent;
    }
  }
}

} // namespace vesk::alloc::collections::btree::detail
