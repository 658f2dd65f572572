/*
 * Allocates, grows and shrinks an untyped block, with the element's size, alignment and move
 * function passed in on each call. A growth request first picks a capacity in `grow_amortized` or
 * `grow_exact`, then `finish_grow` gets the block and stores pointer and capacity together.
 * Failures travel up as TryReserveError: the `try_` entries return them, the others hand them to
 * `handle_error`. Old layouts are recomputed from the stored capacity, so a buffer needs the same
 * ElementLayout throughout its life.
 */
#include "alloc/src/raw_vec/raw_vec.h"

#include "core/src/panic/location.h"
#include "core/src/panicking/panicking.h"

namespace vesk::alloc::raw_vec {

void capacity_overflow() { core::panicking::panic("capacity overflow", Location::caller()); }

void handle_error(TryReserveError error) {
  // `capacity_overflow` does not return, so the layout below is read only for an allocation error.
  if (error.kind() == collections::TryReserveErrorKind::CapacityOverflow) capacity_overflow();
  alloc::handle_alloc_error(error.layout());
}

namespace {

// The layout of `capacity` elements, or capacity overflow when its size does
// not fit the largest object for the alignment.
Result<alloc::Layout, TryReserveError> layout_array(usize capacity, const ElementLayout& element) {
  usize bytes;
  // The margin of align - 1 keeps the size within isize::MAX even when rounded up to the
  // alignment. With 4-byte elements, a capacity of 2^62 makes 2^64 bytes, which the multiplication
  // reports as overflow.
  if (__builtin_mul_overflow(capacity, element.size, &bytes) || bytes > ISIZE_MAX - (element.align - 1))
    return Err(TryReserveError::capacity_overflow());
  return Ok(alloc::Layout{bytes, element.align});
}

} // namespace

Result<RawVecInner, TryReserveError> RawVecInner::try_allocate_in(usize capacity, AllocInit init,
                                                                  const ElementLayout& element) {
  if (element.size == 0) return Ok(dangling(element));
  const alloc::Layout layout = VESK_TRY(layout_array(capacity, element));
  // A capacity of 0 never reaches the allocator; the dangling buffer's capacity of 0 later tells
  // `deallocate` that there is nothing to free.
  if (layout.size == 0) return Ok(dangling(element));
  u8* ptr = init == AllocInit::Zeroed ? alloc::alloc_zeroed(layout) : alloc::alloc(layout);
  if (ptr == nullptr) return Err(TryReserveError::alloc_error(layout));
  return Ok(RawVecInner(capacity, ptr));
}

RawVecInner RawVecInner::with_capacity(usize capacity, AllocInit init, const ElementLayout& element) {
  auto result = try_allocate_in(capacity, init, element);
  if (result.is_err()) [[unlikely]]
    handle_error(result.error());
  return *result;
}

// Moves the block to `capacity` elements. Nothing changes on failure: a
// failed realloc leaves the old block in place, and elements that cannot
// move bytewise move only once the new block exists.
Result<void, TryReserveError> RawVecInner::finish_grow(usize capacity, usize len, const ElementLayout& element) {
  const alloc::Layout layout = VESK_TRY(layout_array(capacity, element));
  u8* ptr;
  // At capacity 0 the pointer is dangling, so it must not be passed to realloc or dealloc.
  if (this->capacity() == 0) {
    ptr = alloc::alloc(layout);
  } else {
    const alloc::Layout current{this->capacity() * element.size, element.align};
    if (element.relocate == nullptr) {
      ptr = alloc::realloc(ptr_, current, layout.size);
    } else {
      ptr = alloc::alloc(layout);
      if (ptr != nullptr) {
        // Only the `len` live elements move, since the rest of the old block is uninitialised.
        // Relocating also ends the old elements, so afterwards just the memory is left to free.
        element.relocate(ptr, ptr_, len);
        alloc::dealloc(ptr_, current);
      }
    }
  }
  if (ptr == nullptr) return Err(TryReserveError::alloc_error(layout));
  ptr_ = ptr;
  cap_ = capacity;
  return Ok();
}

Result<void, TryReserveError> RawVecInner::grow_amortized(usize len, usize additional, const ElementLayout& element) {
  // Growth is only asked for when the capacity is short; with zero-sized
  // elements the capacity is already the largest count there is.
  if (element.size == 0) return Err(TryReserveError::capacity_overflow());
  usize required;
  if (__builtin_add_overflow(len, additional, &required)) return Err(TryReserveError::capacity_overflow());
  // Cannot overflow: a capacity of elements of at least one byte is at most
  // isize::MAX.
  usize capacity = this->capacity() * 2 > required ? this->capacity() * 2 : required;
  // The floor spares tiny first blocks. With 4-byte elements, one push on an empty buffer requires
  // 1 and doubling gives 0, so the floor makes it 4; the push at length 4 requires 5, and doubling
  // gives 8.
  const usize minimum = min_non_zero_cap(element.size);
  if (capacity < minimum) capacity = minimum;
  return finish_grow(capacity, len, element);
}

Result<void, TryReserveError> RawVecInner::grow_exact(usize len, usize additional, const ElementLayout& element) {
  if (element.size == 0) return Err(TryReserveError::capacity_overflow());
  usize required;
  if (__builtin_add_overflow(len, additional, &required)) return Err(TryReserveError::capacity_overflow());
  // No slack is added: at length 4 and capacity 4, one more element gives capacity 5, so the next
  // one has to grow again.
  return finish_grow(required, len, element);
}

RawVecInner RawVecInner::grow_one(RawVecInner buffer, const ElementLayout& element) {
  // Passing the capacity as the length makes the required count capacity + 1, which forces growth.
  auto result = buffer.grow_amortized(buffer.capacity(), 1, element);
  if (result.is_err()) [[unlikely]]
    handle_error(result.error());
  return buffer;
}

RawVecInner RawVecInner::do_reserve_and_handle(RawVecInner buffer, usize len, usize additional,
                                               const ElementLayout& element) {
  auto result = buffer.grow_amortized(len, additional, element);
  if (result.is_err()) [[unlikely]]
    handle_error(result.error());
  // The old block may be freed by now, so the caller must replace its own copy of the buffer with
  // this one.
  return buffer;
}

void RawVecInner::reserve_exact(usize len, usize additional, const ElementLayout& element) {
  // The test subtracts `len` from the capacity, so `len` must not exceed it, or the difference
  // wraps and growth is skipped.
  if (!needs_to_grow(len, additional)) return;
  auto result = grow_exact(len, additional, element);
  if (result.is_err()) [[unlikely]]
    handle_error(result.error());
}

Result<void, TryReserveError> RawVecInner::try_reserve(usize len, usize additional, const ElementLayout& element) {
  if (!needs_to_grow(len, additional)) return Ok();
  return grow_amortized(len, additional, element);
}

Result<void, TryReserveError> RawVecInner::try_reserve_exact(usize len, usize additional,
                                                             const ElementLayout& element) {
  if (!needs_to_grow(len, additional)) return Ok();
  return grow_exact(len, additional, element);
}

void RawVecInner::shrink_to(usize capacity, usize len, const ElementLayout& element) {
  // This also returns for a buffer of capacity 0, so below here there is a real block to free or
  // move.
  if (element.size == 0 || capacity >= this->capacity()) return;
  const alloc::Layout current{this->capacity() * element.size, element.align};
  // Elements are neither moved nor destroyed on this path, so `len` must be 0 here.
  if (capacity == 0) {
    alloc::dealloc(ptr_, current);
    *this = dangling(element);
    return;
  }
  // No overflow check is needed, as the size is below that of the existing block.
  const alloc::Layout layout{capacity * element.size, element.align};
  u8* ptr;
  if (element.relocate == nullptr) {
    ptr = alloc::realloc(ptr_, current, layout.size);
  } else {
    ptr = alloc::alloc(layout);
    if (ptr != nullptr) {
      // `len` must fit in the new `capacity`, because that many elements are written to the
      // smaller block.
      element.relocate(ptr, ptr_, len);
      alloc::dealloc(ptr_, current);
    }
  }
  if (ptr == nullptr) alloc::handle_alloc_error(layout);
  ptr_ = ptr;
  cap_ = capacity;
}

} // namespace vesk::alloc::raw_vec
