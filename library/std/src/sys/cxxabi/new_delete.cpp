// The library's own operator new and delete, routed to the allocator entry
// points. g++ emits calls to them (a class with a virtual destructor needs
// the sized delete), and without them libstdc++ would be needed at run time.
//
// All of them must stay hidden, or they would replace the allocator of
// every program that loads the library. <new> declares them with default
// visibility and a visibility attribute cannot override that, so the
// assembler directives below hide the symbols themselves; the version
// script hides them a second time.
//
// A failed allocation goes to the allocation-failure handler (nothing
// throws); the nothrow forms return null instead. Blocks of at most 16
// bytes ask for the alignment their size allows, which is all the language
// requires of them and keeps them on the malloc path.

#include "alloc/src/alloc/global.h"

#include <bit>
#include <new>

namespace {

using vesk::usize;

constexpr usize DEFAULT_ALIGN = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

usize natural_align(usize size) { return size >= DEFAULT_ALIGN ? DEFAULT_ALIGN : ::std::bit_floor(size); }

void* allocate(usize size, usize align) {
  if (size == 0) size = 1;
  if (align == 0) align = natural_align(size);
  vesk::u8* ptr = __veskc::__vesk_alloc(size, align);
  if (ptr == nullptr) [[unlikely]]
    vesk::alloc::alloc::handle_alloc_error({size, align});
  return ptr;
}

void* allocate_nothrow(usize size, usize align) noexcept {
  if (size == 0) size = 1;
  if (align == 0) align = natural_align(size);
  return __veskc::__vesk_alloc(size, align);
}

// The allocator frees by pointer alone; the layout is passed for form.
void deallocate(void* ptr, usize size, usize align) noexcept {
  if (ptr != nullptr) __veskc::__vesk_dealloc(static_cast<vesk::u8*>(ptr), size, align == 0 ? 1 : align);
}

} // namespace

void* operator new(usize size) { return allocate(size, 0); }
void* operator new[](usize size) { return allocate(size, 0); }
void* operator new(usize size, ::std::align_val_t align) { return allocate(size, static_cast<usize>(align)); }
void* operator new[](usize size, ::std::align_val_t align) { return allocate(size, static_cast<usize>(align)); }
void* operator new(usize size, const ::std::nothrow_t&) noexcept { return allocate_nothrow(size, 0); }
void* operator new[](usize size, const ::std::nothrow_t&) noexcept { return allocate_nothrow(size, 0); }
void* operator new(usize size, ::std::align_val_t align, const ::std::nothrow_t&) noexcept {
  return allocate_nothrow(size, static_cast<usize>(align));
}
void* operator new[](usize size, ::std::align_val_t align, const ::std::nothrow_t&) noexcept {
  return allocate_nothrow(size, static_cast<usize>(align));
}

void operator delete(void* ptr) noexcept { deallocate(ptr, 0, 0); }
void operator delete[](void* ptr) noexcept { deallocate(ptr, 0, 0); }
void operator delete(void* ptr, usize size) noexcept { deallocate(ptr, size, 0); }
void operator delete[](void* ptr, usize size) noexcept { deallocate(ptr, size, 0); }
void operator delete(void* ptr, ::std::align_val_t align) noexcept { deallocate(ptr, 0, static_cast<usize>(align)); }
void operator delete[](void* ptr, ::std::align_val_t align) noexcept { deallocate(ptr, 0, static_cast<usize>(align)); }
void operator delete(void* ptr, usize size, ::std::align_val_t align) noexcept {
  deallocate(ptr, size, static_cast<usize>(align));
}
void operator delete[](void* ptr, usize size, ::std::align_val_t align) noexcept {
  deallocate(ptr, size, static_cast<usize>(align));
}
void operator delete(void* ptr, const ::std::nothrow_t&) noexcept { deallocate(ptr, 0, 0); }
void operator delete[](void* ptr, const ::std::nothrow_t&) noexcept { deallocate(ptr, 0, 0); }
void operator delete(void* ptr, ::std::align_val_t align, const ::std::nothrow_t&) noexcept {
  deallocate(ptr, 0, static_cast<usize>(align));
}
void operator delete[](void* ptr, ::std::align_val_t align, const ::std::nothrow_t&) noexcept {
  deallocate(ptr, 0, static_cast<usize>(align));
}

asm(R"(
  .hidden _Znwm
  .hidden _Znam
  .hidden _ZnwmSt11align_val_t
  .hidden _ZnamSt11align_val_t
  .hidden _ZnwmRKSt9nothrow_t
  .hidden _ZnamRKSt9nothrow_t
  .hidden _ZnwmSt11align_val_tRKSt9nothrow_t
  .hidden _ZnamSt11align_val_tRKSt9nothrow_t
  .hidden _ZdlPv
  .hidden _ZdaPv
  .hidden _ZdlPvm
  .hidden _ZdaPvm
  .hidden _ZdlPvSt11align_val_t
  .hidden _ZdaPvSt11align_val_t
  .hidden _ZdlPvmSt11align_val_t
  .hidden _ZdaPvmSt11align_val_t
  .hidden _ZdlPvRKSt9nothrow_t
  .hidden _ZdaPvRKSt9nothrow_t
  .hidden _ZdlPvSt11align_val_tRKSt9nothrow_t
  .hidden _ZdaPvSt11align_val_tRKSt9nothrow_t
)");
