#include "core/src/str/converts.h"

#include "core/src/str/validations.h"

namespace vesk::core::str {

result::Result<Str, Utf8Error> from_utf8(slice::Slice<u8> bytes) {
  VESK_TRY(run_utf8_validation(bytes));
  // An empty slice may carry no pointer; a Str always has one.
  if (bytes.data() == nullptr) return result::Ok(Str());
  return result::Ok(Str::from_utf8_unchecked(bytes.data(), bytes.len()));
}

result::Result<StrMut, Utf8Error> from_utf8_mut(slice::SliceMut<u8> bytes) {
  VESK_TRY(run_utf8_validation(bytes.as_slice()));
  return result::Ok(StrMut::from_utf8_unchecked_mut(bytes.data(), bytes.len()));
}

} // namespace vesk::core::str
