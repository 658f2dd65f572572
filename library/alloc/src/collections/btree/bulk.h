// Building the ordered map's tree from entries already in order, and the
// repairs of a tree's outer border.
//
// `BulkPush` appends entries at the right edge of a tree: it fills the
// last leaf up to CAPACITY; at a full leaf it climbs to the lowest
// ancestor with room (or grows a new root), puts the entry there and hangs
// a fresh chain of empty nodes below it, into whose leaf the next entries
// go. Every node left of the right border is then full. When the pusher is
// destroyed, normally or by unwinding, it repairs the right border: each
// border node short of MIN_LEN entries steals what it lacks from its full
// left sibling, so the tree keeps the least fill everywhere.
//
// `fix_right_border` and `fix_left_border` repair a tree that has been cut
// along one side (split_off): empty levels at the top go, and from the top
// down each node on that border merges with its neighbour inside the tree
// when the two fit in one node, or else steals from it until it holds more
// than MIN_LEN, so that a merge one level down still leaves it MIN_LEN.
//
// Nothing here compares keys: entries out of order make a tree whose
// entries are unfindable, never a broken one.
#pragma once

#include "alloc/src/collections/btree/insert.h"
#include "alloc/src/collections/btree/node.h"
#include "alloc/src/collections/btree/remove.h"

namespace vesk::alloc::collections::btree::detail {

// Removes empty internal levels at the top; an empty leaf root stays.
template <class K, class V> void fix_top(Root& root) {
  while (root.height > 0 && root.node->len == 0) pop_internal_level(root, node_layout_of<K, V>);
}

// The last child of every right-border node gets at least MIN_LEN entries
// from its left sibling, which must hold at least MIN_LEN more than it
// gives.
template <class K, class V> void fix_right_border_of_plentiful(Root& root) {
  constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  NodeHeader* node = root.node;
  for (usize height = root.height; height > 0; --height) {
    const usize len = node->len;
    NodeHeader** children = edges(node, LAYOUT);
    NodeHeader* last = children[len];
    if (last->len < MIN_LEN)
      bulk_steal_left<K, V>(node, len - 1, children[len - 1], last, MIN_LEN - last->len, height - 1);
    node = last;
  }
}

template <class K, class V> class BulkPush {
  static constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;

public:
  // `root` is a tree (at least an empty leaf) that the pusher extends;
  // `length` is its entry count, kept up to date with each push.
  BulkPush(Root& root, usize& length) : root_(root), length_(length) {
    leaf_ = last_leaf_edge(root.node, root.height, LAYOUT).node;
  }
  BulkPush(const BulkPush&) = delete;
  BulkPush& operator=(const BulkPush&) = delete;
  ~BulkPush() { fix_right_border_of_plentiful<K, V>(root_); }

  void push(K& key, V& value) {
    const usize len = leaf_->len;
    if (len < CAPACITY) [[likely]] {
      put<K, V>(leaf_, len, len, key, value);
      ++length_;
      return;
    }
    // Climb to the lowest ancestor with room, or make a new root.
    NodeHeader* open = leaf_->parent;
    usize height = 1;
    while (open != nullptr && open->len == CAPACITY) {
      open = open->parent;
      ++height;
    }
    if (open == nullptr) {
      push_internal_level(root_, LAYOUT);
      open = root_.node;
      height = root_.height;
    }
    // A chain of empty nodes, one per level below the open node.
    Root chain{new_leaf(LAYOUT), 0};
    while (chain.height + 1 < height) push_internal_level(chain, LAYOUT);
    const usize open_len = open->len;
    put<K, V>(open, open_len, open_len, key, value);
    insert_edge(open, height, open_len, open_len, chain.node, chain.height, LAYOUT);
    ++length_;
    leaf_ = last_leaf_edge(chain.node, chain.height, LAYOUT).node;
  }

private:
  Root& root_;
  usize& length_;
  NodeHeader* leaf_;
};

// The tree lost everything right of a path from the root: the nodes on its
// right border may be short or empty.
template <class K, class V> void fix_right_border(Root& root) {
  constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  fix_top<K, V>(root);
  NodeHeader* node = root.node;
  usize height = root.height;
  while (height > 0) {
    const usize len = node->len;
    NodeHeader** children = edges(node, LAYOUT);
    NodeHeader* left = children[len - 1];
    NodeHeader* last = children[len];
    if (static_cast<usize>(left->len) + 1 + last->len <= CAPACITY) {
      merge<K, V>(node, len - 1, left, last, height - 1);
      last = left;
    } else if (last->len <= MIN_LEN) {
      bulk_steal_left<K, V>(node, len - 1, left, last, MIN_LEN + 1 - last->len, height - 1);
    }
    node = last;
    --height;
  }
  fix_top<K, V>(root);
}

// The mirror image: everything left of a path is gone.
template <class K, class V> void fix_left_border(Root& root) {
  constexpr const NodeLayout& LAYOUT = node_layout_of<K, V>;
  fix_top<K, V>(root);
  NodeHeader* node = root.node;
  usize height = root.height;
  while (height > 0) {
    NodeHeader** children = edges(node, LAYOUT);
    NodeHeader* first = children[0];
    NodeHeader* right = children[1];
    if (static_cast<usize>(first->len) + 1 + right->len <= CAPACITY) {
      merge<K, V>(node, 0, first, right, height - 1);
    } else if (first->len <= MIN_LEN) {
      bulk_steal_right<K, V>(node, 0, first, right, MIN_LEN + 1 - first->len, height - 1);
    }
    node = first;
    --height;
  }
  fix_top<K, V>(root);
}

} // namespace vesk::alloc::collections::btree::detail
