/*
 * Builds the heap record behind a custom error and supplies the functions that later destroy it.
 * The payload is held as an untyped pointer with a vtable giving its destructor, size and
 * alignment. The record stores the two drop functions, so its holder can free both blocks without
 * knowing the payload's type.
 */
#include "alloc/src/io/error.h"

namespace vesk::alloc::io {

namespace {

// Destroys a payload and frees its block; a payload already taken out of
// its record is null and left alone.
void drop_error(void* data, const core::io::ErrorVTable* vtable) {
  if (data == nullptr) return;
  vtable->drop_in_place(data);
  if (vtable->size != 0) __veskc::__vesk_dealloc(static_cast<u8*>(data), vtable->size, vtable->align);
}

void drop_custom(core::io::Custom* custom) {
  // The payload goes first, since its pointer and vtable are read from the record freed next.
  custom->drop_error(custom->error_data, custom->error_vtable);
  __veskc::__vesk_dealloc(reinterpret_cast<u8*>(custom), sizeof(core::io::Custom), alignof(core::io::Custom));
}

} // namespace

core::io::CustomOwner custom_owner_from_box(ErrorKind kind, void* data, const core::io::ErrorVTable* vtable) {
  u8* block = __veskc::__vesk_alloc(sizeof(core::io::Custom), alignof(core::io::Custom));
  if (block == nullptr) [[unlikely]]
    __veskc::__vesk_alloc_error_handler(sizeof(core::io::Custom), alignof(core::io::Custom));
  auto* custom = ::new (block) core::io::Custom{data, vtable, &drop_error, &drop_custom, kind};
  return core::io::CustomOwner::from_raw(custom);
}

core::io::Error new_error(ErrorKind kind, Str text) { return new_error(kind, string::String::from(text)); }

core::io::Error new_error(ErrorKind kind, string::String text) {
  // The explicit template argument selects the payload template; its constraints exclude String
  // itself, hence the StringError wrapper.
  return new_error<StringError>(kind, StringError(::std::move(text)));
}

} // namespace vesk::alloc::io
