#include "std/src/io/stdio/output_capture.h"

#include "core/src/fmt/write.h"

#include <utility>

namespace vesk::std::io {

constinit core::sync::atomic::Atomic<bool> OUTPUT_CAPTURE_USED{false};

namespace {

// The slot; its destructor is registered on the thread's first access.
constinit thread_local sys::thread_locals::EagerStorage<Option<LocalStream>> OUTPUT_CAPTURE;

Option<LocalStream>* capture_slot() {
  return OUTPUT_CAPTURE.get([] { return Option<LocalStream>(); });
}

// The text sink over the captured bytes.
class VecSink final : public core::fmt::Write {
public:
  explicit VecSink(alloc::vec::Vec<u8>& bytes) : bytes_(&bytes) {}
  core::fmt::Result write_str(Str text) override {
    bytes_->extend_from_slice(text.as_bytes<u8>());
    return Ok();
  }

private:
  alloc::vec::Vec<u8>* bytes_;
};

} // namespace

core::result::Result<Option<LocalStream>, sys::thread_locals::AccessError>
try_set_output_capture(Option<LocalStream> sink) {
  if (sink.is_none() && !OUTPUT_CAPTURE_USED.load(core::sync::atomic::memory_order_relaxed))
    return Ok(Option<LocalStream>());
  Option<LocalStream>* slot = capture_slot();
  if (slot == nullptr) return Err(sys::thread_locals::AccessError{});
  OUTPUT_CAPTURE_USED.store(true, core::sync::atomic::memory_order_relaxed);
  return Ok(::std::exchange(*slot, ::std::move(sink)));
}

Option<LocalStream> set_output_capture(Option<LocalStream> sink, core::panic::Location at) {
  auto result = try_set_output_capture(::std::move(sink));
  if (result.is_err()) [[unlikely]]
    sys::thread_locals::panic_access_error(at);
  return result.release_value();
}

namespace detail {

bool print_to_capture(core::fmt::Arguments args) {
  Option<LocalStream>* slot = capture_slot();
  if (slot == nullptr) return false;
  // Empty while formatting, so that a print made by the formatting itself
  // goes to the real stream instead of into this sink again.
  Option<LocalStream> sink = slot->take();
  if (sink.is_none()) return false;
  // Back into the slot on every way out, unwinding included; whatever was
  // installed meanwhile is dropped.
  struct PutBack {
    Option<LocalStream>* sink;
    ~PutBack() {
      Option<LocalStream>* current = capture_slot();
      if (current != nullptr) *current = ::std::move(*sink);
    }
  } put_back{&sink};
  // The Arc shares the Mutex read-only; locking is what the Mutex is for.
  auto& bytes = const_cast<sync::poison::Mutex<alloc::vec::Vec<u8>>&>(**sink);
  auto locked = bytes.lock();
  auto guard = locked.is_ok() ? locked.release_value() : locked.release_error().into_inner();
  VecSink text(*guard);
  (void)core::fmt::write(text, args);
  return true;
}

} // namespace detail

} // namespace vesk::std::io
