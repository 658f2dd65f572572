// Carry<K, V>: room for one entry of the ordered map on its way between
// nodes, as raw storage.
//
// A split lifts its middle entry into one, and a removal takes its entry
// out through one. Whoever fills it with a relocation owns the key and
// value in it until they are relocated out again or destroyed; the Carry
// itself never constructs or destroys anything.
#pragma once

namespace vesk::alloc::collections::btree::detail {

template <class K, class V> struct Carry {
  alignas(K) unsigned char key_bytes[sizeof(K)];
  alignas(V) unsigned char value_bytes[sizeof(V)];
  K* key() { return reinterpret_cast<K*>(key_bytes); }
  V* value() { return reinterpret_cast<V*>(value_bytes); }
};

} // namespace vesk::alloc::collections::btree::detail
