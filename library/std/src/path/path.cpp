/*
 * Splits, compares, joins and rewrites Unix paths as raw bytes. The Path queries walk a Components
 * iterator from either end, or scan the bytes directly, and return views into the buffer they were
 * given. The PathBuf edits turn such a view back into a length or offset, truncate the owned
 * string there, then append. Several Path methods that build a new path copy the bytes first and
 * hand over to the matching PathBuf edit. An edit whose argument lies in its own buffer restarts
 * with a copy of it.
 */
#include "std/src/path/path.h"

#include "core/src/fmt/builders.h"
#include "core/src/fmt/format_args.h"
#include "core/src/panicking/panicking.h"
#include "std/src/fs/fs.h"
#include "std/src/sys/helpers/memchr.h"
#include "std/src/sys/path/unix.h"

namespace vesk::std::path {

namespace detail {
void extension_separator_fail(OsStr extension, const Location& location) {
  // The location is handed down from the caller, so the panic names the code that passed the
  // extension.
  core::panicking::panic_fmt(format_args<"extension cannot contain path separators: {:?}">(extension), location);
}
} // namespace detail

namespace {

// The offset of `part`, a view into `whole`, from its start.
usize offset_in(OsStr whole, OsStr part) { return static_cast<usize>(part.data() - whole.data()); }

// The last "." splits a file name into stem and extension, except that a
// leading "." belongs to the stem and ".." has no extension.
struct StemAndExtension {
  OsStr stem;
  Option<OsStr> extension;
};
StemAndExtension rsplit_file_at_dot(OsStr name) {
  const Slice<u8> bytes = name.as_bytes();
  if (bytes.len() == 2 && bytes.data()[0] == '.' && bytes.data()[1] == '.') return {name, None};
  const usize last_dot = sys::helpers::rfind_byte('.', bytes);
  // A dot that is the first byte belongs to the stem.
  if (last_dot == bytes.len() || last_dot == 0) return {name, None};
  // This is the index just past the dot. For "a.tar.gz" last_dot is 5, so the stem is the first 5
  // bytes, "a.tar", and the extension starts at 6, "gz". For "a." the extension is present but
  // empty.
  const usize dot = last_dot + 1;
  return {OsStr::from_bytes(Slice<u8>(bytes.data(), dot - 1)),
          OsStr::from_bytes(Slice<u8>(bytes.data() + dot, bytes.len() - dot))};
}

// Walks `iter` and `prefix` together; the rest of `iter` when every
// component of `prefix` matched.
Option<Components> iter_after(Components iter, Components prefix) {
  while (true) {
    Components rest = iter;
    // The prefix is asked first, so when it runs out `iter` still holds everything unmatched. An
    // empty prefix therefore matches at once and gives back the whole of `iter`.
    const Option<Component> x = prefix.next();
    if (x.is_none()) return iter;
    const Option<Component> y = rest.next();
    if (y.is_none() || !(*x == *y)) return None;
    iter = rest;
  }
}

} // namespace

Option<Path> Path::parent() const {
  Components comps = components();
  // Taking the last component shrinks `comps` to what precedes it, and that remainder is the
  // parent. The root falls to the default case and has none.
  const Option<Component> last = comps.next_back();
  if (last.is_none()) return None;
  switch (last->kind()) {
  case Component::Kind::Normal:
  case Component::Kind::CurDir:
  case Component::Kind::ParentDir: return comps.as_path();
  default: return None;
  }
}

Option<OsStr> Path::file_name() const {
  // A path that ends in a byte other than "/" and "." ends in a name: the
  // bytes after its last separator.
  const Slice<u8> bytes = as_bytes();
  // A final "/" or "." needs the component walk below, because the last bytes may not be a name,
  // as in "a/" or "..".
  if (bytes.len() != 0 && bytes.data()[bytes.len() - 1] != SEPARATOR && bytes.data()[bytes.len() - 1] != '.') {
    const usize separator = sys::helpers::rfind_byte(SEPARATOR, bytes);
    // rfind_byte gives the length when nothing is found, and the name then starts at 0. In
    // "/usr/lib" the separator is at 4 and the name starts at 5.
    const usize start = separator == bytes.len() ? 0 : separator + 1;
    return OsStr::from_bytes(Slice<u8>(bytes.data() + start, bytes.len() - start));
  }
  const Option<Component> last = components().next_back();
  if (last.is_none() || !last->is_normal()) return None;
  return last->as_os_str();
}

Option<OsStr> Path::file_stem() const {
  const Option<OsStr> name = file_name();
  if (name.is_none()) return None;
  return rsplit_file_at_dot(*name).stem;
}

Option<OsStr> Path::extension() const {
  const Option<OsStr> name = file_name();
  if (name.is_none()) return None;
  return rsplit_file_at_dot(*name).extension;
}

Option<OsStr> Path::file_prefix() const {
  const Option<OsStr> name = file_name();
  if (name.is_none()) return None;
  const Slice<u8> bytes = name->as_bytes();
  if (bytes.len() == 2 && bytes.data()[0] == '.' && bytes.data()[1] == '.') return *name;
  // Starting at 1 keeps a leading dot in the prefix: ".a.b" gives ".a", while "a.tar.gz" gives
  // "a".
  for (usize i = 1; i < bytes.len(); ++i)
    if (bytes.data()[i] == '.') return OsStr::from_bytes(Slice<u8>(bytes.data(), i));
  return *name;
}

bool Path::starts_with(Path base) const { return iter_after(components(), base.components()).is_some(); }

bool Path::ends_with(Path child) const {
  Components iter = components();
  Components suffix = child.components();
  while (true) {
    // Components are compared from the back, so "/b" is no suffix of "/a/b": its root would have
    // to equal "a". An empty child always matches.
    const Option<Component> x = suffix.next_back();
    if (x.is_none()) return true;
    const Option<Component> y = iter.next_back();
    if (y.is_none() || !(*x == *y)) return false;
  }
}

Result<Path, StripPrefixError> Path::strip_prefix(Path base) const {
  const Option<Components> rest = iter_after(components(), base.components());
  if (rest.is_none()) return Err(StripPrefixError{});
  return Ok(rest->as_path());
}

PathBuf Path::join(Path path) const {
  PathBuf out(OsString::with_capacity(len()));
  out.inner_.push(inner_);
  // This goes through PathBuf::push, so an absolute `path` discards the bytes just copied.
  out.push(path);
  return out;
}

PathBuf Path::with_file_name(OsStr name) const {
  PathBuf out = to_path_buf();
  out.set_file_name(name);
  return out;
}

PathBuf Path::with_extension(OsStr extension, Location at) const {
  detail::check_extension(extension, at);
  const Option<OsStr> old = this->extension();
  // One allocation of the final size: the path without its old extension
  // (and its dot, which the new one brings back), then "." and the new one.
  const usize capacity = old.is_none() ? len() + extension.len() + 1 : len() + extension.len() - old->len();
  PathBuf out(OsString::with_capacity(capacity));
  // The old dot is kept so that set_extension finds the same stem again. For "a.txt" and "md",
  // capacity is 5 + 2 - 3 = 4, "a." is copied, then set_extension cuts to "a" and appends ".md".
  const usize keep = old.is_none() ? len() : offset_in(inner_, *old);
  out.inner_.push(OsStr::from_bytes(Slice<u8>(as_bytes().data(), keep)));
  out.set_extension(extension, at);
  return out;
}

PathBuf Path::with_added_extension(OsStr extension, Location at) const {
  PathBuf out = to_path_buf();
  out.add_extension(extension, at);
  return out;
}

Result<PathBuf, NormalizeError> Path::normalize_lexically() const {
  Components comps = components();
  PathBuf out;
  usize root_len = 0;
  // The first component is read from a copy, so a normal one is still in `comps` for the loop
  // below.
  Components peek = comps;
  const Option<Component> first = peek.next();
  if (first.is_none()) return Ok(::std::move(out));
  switch (first->kind()) {
  case Component::Kind::ParentDir:
  case Component::Kind::Prefix: return Err(NormalizeError{});
  case Component::Kind::RootDir:
  case Component::Kind::CurDir:
    out.push(*first);
    comps = peek;
    // This is the length no ".." may cut into. With "/a/../b" it is 1: "/a" pops back to "/", then
    // "b" is pushed. A second ".." before "b" would find the length at 1 and fail.
    root_len = out.len();
    break;
  case Component::Kind::Normal: break;
  }
  for (Option<Component> c = comps.next(); c.is_some(); c = comps.next()) {
    switch (c->kind()) {
    case Component::Kind::CurDir: break;
    case Component::Kind::ParentDir:
      if (out.len() == root_len) return Err(NormalizeError{});
      out.pop();
      break;
    case Component::Kind::Normal: out.push(*c); break;
    case Component::Kind::Prefix:
    case Component::Kind::RootDir: return Err(NormalizeError{});
    }
  }
  return Ok(::std::move(out));
}

Path Path::trim_trailing_sep() const {
  if (!has_trailing_sep()) return *this;
  // Without this, the loop below would trim "/" or "//" to an empty path, which is relative.
  if (is_absolute() && parent().is_none()) return *this;
  usize end = len();
  while (end > 0 && as_bytes().data()[end - 1] == SEPARATOR) --end;
  return Path::from_bytes(Slice<u8>(as_bytes().data(), end));
}

PathBuf Path::with_trailing_sep() const {
  PathBuf out = to_path_buf();
  out.push_trailing_sep();
  return out;
}

bool Path::is_dir() const {
  auto m = fs::metadata(*this);
  return m.is_ok() && m.value().is_dir();
}
bool Path::is_file() const {
  auto m = fs::metadata(*this);
  return m.is_ok() && m.value().is_file();
}
bool Path::is_symlink() const {
  auto m = fs::symlink_metadata(*this);
  return m.is_ok() && m.value().is_symlink();
}
bool Path::exists() const { return fs::metadata(*this).is_ok(); }

namespace {
// Whether `part` lies in the buffer of `owner`, which growing it would free
// or which appending would overlap.
bool points_into(const OsString& owner, OsStr part) {
  const u8* start = owner.as_bytes().data();
  // The test uses capacity, not length, so a view of bytes already truncated away also counts. An
  // empty part has no bytes to lose and needs no copy.
  return part.len() != 0 && start != nullptr && part.data() >= start && part.data() < start + owner.capacity();
}
} // namespace

void PathBuf::push(Path path) {
  if (points_into(inner_, path.as_os_str())) {
    // The copy has its own buffer, so the nested call takes the normal route, and it lives until
    // that call is done.
    const PathBuf copy = path.to_path_buf();
    push(copy.as_path());
    return;
  }
  // Pushing an empty path is not a no-op: "a" becomes "a/", since the separator is added before
  // the empty bytes.
  if (path.is_absolute()) {
    inner_.clear();
  } else if (!inner_.is_empty() && inner_.as_bytes().data()[inner_.len() - 1] != SEPARATOR) {
    inner_.as_mut_vec().push(SEPARATOR);
  }
  inner_.push(path.as_os_str());
}

bool PathBuf::pop() {
  const Option<Path> parent = as_path().parent();
  if (parent.is_none()) return false;
  // The parent starts at this path's first byte, so its length is the cut point.
  inner_.truncate(parent->len());
  return true;
}

void PathBuf::set_file_name(OsStr name) {
  if (points_into(inner_, name)) {
    const OsString copy = OsString::from(name);
    set_file_name(copy.as_os_str());
    return;
  }
  // The check matters because pop also removes "..": without it, setting "b" on "a/.." would give
  // "a/b" instead of "a/../b".
  if (as_path().file_name().is_some()) pop();
  push(Path(name));
}

bool PathBuf::set_extension(OsStr extension, Location at) {
  if (points_into(inner_, extension)) {
    const OsString copy = OsString::from(extension);
    return set_extension(copy.as_os_str(), at);
  }
  detail::check_extension(extension, at);
  const Option<OsStr> stem = as_path().file_stem();
  if (stem.is_none()) return false;
  // Cuts right after the stem, dropping the old extension and trailing separators even when the
  // new extension is empty. In "a/b.rs/" the stem is at offset 2 with length 1, leaving "a/b".
  inner_.truncate(offset_in(inner_.as_os_str(), *stem) + stem->len());
  if (!extension.is_empty()) {
    inner_.reserve_exact(extension.len() + 1);
    inner_.as_mut_vec().push('.');
    inner_.push(extension);
  }
  return true;
}

bool PathBuf::add_extension(OsStr extension, Location at) {
  if (points_into(inner_, extension)) {
    const OsString copy = OsString::from(extension);
    return add_extension(copy.as_os_str(), at);
  }
  detail::check_extension(extension, at);
  const Option<OsStr> name = as_path().file_name();
  if (name.is_none()) return false;
  if (!extension.is_empty()) {
    // Cuts trailing separators so the dot lands on the name: "a/b.tar/" is cut to 2 + 5 = 7 bytes,
    // then "gz" makes "a/b.tar.gz". An empty extension skips this, so its separators stay.
    inner_.truncate(offset_in(inner_.as_os_str(), *name) + name->len());
    inner_.reserve_exact(extension.len() + 1);
    inner_.as_mut_vec().push('.');
    inner_.push(extension);
  }
  return true;
}

void PathBuf::push_trailing_sep() {
  // An empty path stays empty, because a lone "/" would turn it into the root.
  if (!inner_.is_empty() && !as_path().has_trailing_sep()) inner_.as_mut_vec().push(SEPARATOR);
}

void PathBuf::pop_trailing_sep() { inner_.truncate(as_path().trim_trailing_sep().len()); }

Result<alloc::string::String, PathBuf> PathBuf::into_string() {
  Result<alloc::string::String, OsString> text = inner_.into_string();
  // On failure the bytes are moved back into a PathBuf, so the caller does not lose the path.
  if (text.is_err()) return Err(PathBuf(text.release_error()));
  return Ok(text.release_value());
}

core::io::Result<PathBuf> absolute(Path path) { return sys::path::absolute(path); }

} // namespace vesk::std::path

namespace vesk::core::fmt {
Result Debug<std::path::StripPrefixError>::fmt(const std::path::StripPrefixError&, Formatter& f) {
  // The struct has no fields, so a unit value is passed as the one tuple field.
  return f.debug_tuple_field1_finish("StripPrefixError", DebugRef(detail::Unit{}));
}
} // namespace vesk::core::fmt
