// The nodes of the ordered map's B-tree, and the structural work on them
// that does not depend on the key and value types.
//
// Every node is one heap block. It starts with a NodeHeader (the parent, the
// index of the edge in the parent that points here, the entry count), then
// CAPACITY keys and CAPACITY values in two arrays, of which entries 0..len
// are initialised. An internal node continues with CAPACITY + 1 child
// pointers, of which edges 0..=len are initialised; every child names its
// parent and its edge index, and whatever moves edges rewrites those
// back-links. A node is aligned to the largest of 8 and the alignments of
// the key and value types.
//
// The typed halves of each operation (moving keys and values) live in the
// map's templates; the untyped halves (allocation, edges and back-links,
// climbing and descending, freeing) are out of line here and take the
// NodeLayout of the map's key and value types. Allocation failure goes to
// the allocation-failure handler, which aborts.
//
// The internal checks below panic with fixed messages; none of them can be
// reached through the map's operations, whatever the key order does.
#pragma once

#include "alloc/src/raw_vec/raw_vec.h"
#include "core/src/primitive/int.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace vesk::alloc::collections::btree {

inline constexpr usize B = 6;
// Entries per node.
inline constexpr usize CAPACITY = 2 * B - 1;
// The fewest entries of a node other than the root once a removal has been
// repaired.
inline constexpr usize MIN_LEN = B - 1;

struct NodeHeader {
  NodeHeader* parent; // null at the root
  u16 index_in_parent;
  u16 len;
};

// Sizes and offsets of the nodes of one key and value type.
struct NodeLayout {
  usize leaf_size;
  usize internal_size;
  usize align;
  usize edges_offset; // where an internal node's edges start
};

template <class K, class V>
inline constexpr usize node_align = [] {
  usize align = 8;
  if (alignof(K) > align) align = alignof(K);
  if (alignof(V) > align) align = alignof(V);
  return align;
}();

template <class K, class V> struct alignas(node_align<K, V>) LeafNode {
  NodeHeader header;
  alignas(K) unsigned char key_bytes[sizeof(K) * CAPACITY];
  alignas(V) unsigned char value_bytes[sizeof(V) * CAPACITY];
};

template <class K, class V> struct InternalNode {
  LeafNode<K, V> data;
  NodeHeader* edges[CAPACITY + 1];
};

// The edges follow the leaf part, whose size is a multiple of its
// alignment (at least 8), so no padding comes between.
template <class K, class V>
inline constexpr NodeLayout node_layout_of{sizeof(LeafNode<K, V>), sizeof(InternalNode<K, V>), node_align<K, V>,
                                           sizeof(LeafNode<K, V>)};

template <class K, class V> K* keys(NodeHeader* node) {
  // The header is the first member of a standard-layout node.
  return reinterpret_cast<K*>(reinterpret_cast<LeafNode<K, V>*>(node)->key_bytes);
}
template <class K, class V> V* values(NodeHeader* node) {
  return reinterpret_cast<V*>(reinterpret_cast<LeafNode<K, V>*>(node)->value_bytes);
}
inline NodeHeader** edges(NodeHeader* node, const NodeLayout& layout) {
  return reinterpret_cast<NodeHeader**>(reinterpret_cast<unsigned char*>(node) + layout.edges_offset);
}

// A root and the number of levels below it (0: the root is a leaf).
struct Root {
  NodeHeader* node;
  usize height;
};

// A position between entries: edge `index` of `node`, `height` levels above
// the leaves. Iterators keep their front as a leaf edge.
struct EdgePosition {
  NodeHeader* node;
  usize height;
  usize index;
};

namespace detail {

// The internal checks, each with its fixed message.
enum class Check : u8 {
  EmptyInternalNode,  // "internal error: entered unreachable code: empty internal node"
  EdgeHeightInNode,   // "assertion failed: edge.height == self.node.height - 1"
  IndexBelowCapacity, // "assertion failed: idx < CAPACITY"
  SameLength,         // "assertion failed: src.len() == dst.len()"
  MergedLength,       // "assertion failed: new_left_len <= CAPACITY"
  RightRoomForSteal,  // "assertion failed: old_right_len + count <= CAPACITY"
  LeftHasEnough,      // "assertion failed: old_left_len >= count"
  RightHasEnough,     // "assertion failed: old_right_len >= count"
  LeftRoomForSteal,   // "assertion failed: old_left_len + count <= CAPACITY"
  RootHasHeight,      // "assertion failed: self.height > 0"
};
[[noreturn, gnu::cold, gnu::visibility("default")]] void check_failed(Check check);

// A new node with no parent and no entries; aborts through the
// allocation-failure handler when the allocator fails.
[[gnu::visibility("default")]] NodeHeader* new_leaf(const NodeLayout& layout);
[[gnu::visibility("default")]] NodeHeader* new_internal(const NodeLayout& layout);
[[gnu::visibility("default")]] void free_node(NodeHeader* node, usize height, const NodeLayout& layout);

// Points the children at edges from..=to of an internal node back at it.
[[gnu::visibility("default")]] void link_children(NodeHeader* node, usize from, usize to, const NodeLayout& layout);

// A new internal root with no entry whose edge 0 is the old root.
[[gnu::visibility("default")]] void push_internal_level(Root& root, const NodeLayout& layout);
// The root's only child becomes the root; the old root is freed.
[[gnu::visibility("default")]] void pop_internal_level(Root& root, const NodeLayout& layout);

// Edge work of an internal node that holds `len` entries before the
// entries move:
// - insert: `child` (of height `child_height`, the node's being `height`)
//   goes in at edge index + 1, later edges shift right;
// - split: edges middle + 1..=len move to the new right node;
// - merge: the right node's edges 0..=right_len follow the left node's
//   edge left_len, and the parent loses edge index + 1;
// - steals move `count` edges between siblings.
[[gnu::visibility("default")]] void insert_edge(NodeHeader* node, usize height, usize index, usize len,
                                                NodeHeader* child, usize child_height, const NodeLayout& layout);
[[gnu::visibility("default")]] void split_edges(NodeHeader* left, NodeHeader* right, usize middle, usize len,
                                                const NodeLayout& layout);
[[gnu::visibility("default")]] void merge_edges(NodeHeader* left, usize left_len, NodeHeader* right, usize right_len,
                                                const NodeLayout& layout);
[[gnu::visibility("default")]] void remove_parent_edge(NodeHeader* parent, usize index, usize parent_len,
                                                       const NodeLayout& layout);
[[gnu::visibility("default")]] void steal_left_edges(NodeHeader* left, usize old_left_len, NodeHeader* right,
                                                     usize old_right_len, usize count, const NodeLayout& layout);
[[gnu::visibility("default")]] void steal_right_edges(NodeHeader* left, usize old_left_len, NodeHeader* right,
                                                      usize old_right_len, usize count, const NodeLayout& layout);

// The split of a tree along a path: edges index + 1..=len of `left` move to
// edges 1..=len - index of `right`, whose edge 0 is already set.
[[gnu::visibility("default")]] void move_edge_suffix(NodeHeader* left, usize index, usize len, NodeHeader* right,
                                                     const NodeLayout& layout);
// The number of entries of a tree, counted node by node.
[[gnu::visibility("default")]] usize count_entries(Root root, const NodeLayout& layout);

// Navigation. `position` is a leaf edge at the end of its leaf with an
// entry after it somewhere: climbs to that entry, which is returned as
// (node, index) through `position`'s node and index, and leaves
// `next_leaf` at the first leaf edge after it.
[[gnu::visibility("default")]] void next_kv_slow(EdgePosition& position, EdgePosition& next_leaf,
                                                 const NodeLayout& layout);
// The same for a consuming walk: every node climbed out of is freed.
[[gnu::visibility("default")]] void dying_next_kv_slow(EdgePosition& position, EdgePosition& next_leaf,
                                                       const NodeLayout& layout);
// The mirror image for a walk from the back. `position` is a leaf edge at
// index 0 with an entry before it somewhere: climbs to that entry, returned
// through `position`, and leaves `previous_leaf` at the last leaf edge
// before it.
[[gnu::visibility("default")]] void prev_kv_slow(EdgePosition& position, EdgePosition& previous_leaf,
                                                 const NodeLayout& layout);
// The same for a consuming walk from the back: every node climbed out of is
// freed.
[[gnu::visibility("default")]] void dying_prev_kv_slow(EdgePosition& position, EdgePosition& previous_leaf,
                                                       const NodeLayout& layout);
// The entry right after or right before a leaf edge; a null node when there
// is none.
[[gnu::visibility("default")]] EdgePosition kv_after_leaf_edge(EdgePosition edge, const NodeLayout& layout);
[[gnu::visibility("default")]] EdgePosition kv_before_leaf_edge(EdgePosition edge, const NodeLayout& layout);
// The leaf edges right after and right before the entry `kv`.
[[gnu::visibility("default")]] EdgePosition leaf_edge_after_kv(EdgePosition kv, const NodeLayout& layout);
[[gnu::visibility("default")]] EdgePosition leaf_edge_before_kv(EdgePosition kv, const NodeLayout& layout);
// The entry after `kv`; a null node when `kv` is the last one. Taken and
// returned by value so that a caller's position can stay in registers.
[[gnu::visibility("default")]] EdgePosition advance_kv(EdgePosition kv, const NodeLayout& layout);
// The leftmost leaf edge under (node, height).
[[gnu::visibility("default")]] EdgePosition first_leaf_edge(NodeHeader* node, usize height, const NodeLayout& layout);
// The rightmost leaf edge under (node, height).
[[gnu::visibility("default")]] EdgePosition last_leaf_edge(NodeHeader* node, usize height, const NodeLayout& layout);
// Frees the leaves `front` and `back` and every ancestor of either, each
// once: what a consuming walk from both ends holds when it has met.
[[gnu::visibility("default")]] void free_two_paths(NodeHeader* front, NodeHeader* back, const NodeLayout& layout);
// Frees `node` (at `height`) and every ancestor.
[[gnu::visibility("default")]] void free_ancestors(NodeHeader* node, usize height, const NodeLayout& layout);
// Frees every node of a tree without touching its entries.
[[gnu::visibility("default")]] void free_tree(Root root, const NodeLayout& layout);

} // namespace detail

// Moving entries between raw slots. A "relocation" moves a live value into
// an empty slot and ends the old one; types that may move by their bytes do
// it with one copy.
namespace slots {

template <class T> inline constexpr bool BITWISE = raw_vec::is_trivially_relocatable<T>;
// Runs are at most CAPACITY elements: for small elements a plain loop beats
// a call to memmove. The empty asm keeps the compiler from turning the loop
// back into that call.
template <class T> inline constexpr bool SMALL_BITWISE = BITWISE<T> && sizeof(T) <= 16;

template <class T> void relocate(T* dst, T* src, usize count) {
  if constexpr (SMALL_BITWISE<T>) {
    for (usize i = 0; i < count; ++i) {
      __asm__("" : "+r"(i));
      __builtin_memcpy(static_cast<void*>(dst + i), static_cast<const void*>(src + i), sizeof(T));
    }
  } else if constexpr (BITWISE<T>) {
    if (count) __builtin_memcpy(static_cast<void*>(dst), static_cast<const void*>(src), count * sizeof(T));
  } else {
    for (usize i = 0; i < count; ++i) {
      ::new (static_cast<void*>(dst + i)) T(::std::move(src[i]));
      src[i].~T();
    }
  }
}
// Slots index..len move `by` places right; slots index..index + by are
// then empty.
template <class T> void shift_right(T* base, usize index, usize len, usize by = 1) {
  if constexpr (SMALL_BITWISE<T>) {
    for (usize i = len; i > index; --i) {
      __asm__("" : "+r"(i));
      __builtin_memcpy(static_cast<void*>(base + i - 1 + by), static_cast<const void*>(base + i - 1), sizeof(T));
    }
  } else if constexpr (BITWISE<T>) {
    if (len > index)
      __builtin_memmove(static_cast<void*>(base + index + by), static_cast<const void*>(base + index),
                        (len - index) * sizeof(T));
  } else {
    for (usize i = len; i > index; --i) {
      ::new (static_cast<void*>(base + i - 1 + by)) T(::std::move(base[i - 1]));
      base[i - 1].~T();
    }
  }
}
// Slots index + by..len move `by` places left over the empty slots
// index..index + by.
template <class T> void shift_left(T* base, usize index, usize len, usize by = 1) {
  if constexpr (SMALL_BITWISE<T>) {
    for (usize i = index + by; i < len; ++i) {
      __asm__("" : "+r"(i));
      __builtin_memcpy(static_cast<void*>(base + i - by), static_cast<const void*>(base + i), sizeof(T));
    }
  } else if constexpr (BITWISE<T>) {
    if (len > index + by)
      __builtin_memmove(static_cast<void*>(base + index), static_cast<const void*>(base + index + by),
                        (len - index - by) * sizeof(T));
  } else {
    for (usize i = index + by; i < len; ++i) {
      ::new (static_cast<void*>(base + i - by)) T(::std::move(base[i]));
      base[i].~T();
    }
  }
}

} // namespace slots

} // namespace vesk::alloc::collections::btree
