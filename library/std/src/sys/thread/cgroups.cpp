/*
 * Reads the kernel's cgroup files and reduces them to one whole number of CPUs. quota_under finds
 * the process's group in /proc/self/cgroup, settles which hierarchy version applies and passes the
 * group path, without its leading slash, to quota_v2 or quota_v1. Both walk from the group's
 * directory up to the mount and keep the smallest limit divided by period. Parsing cuts byte
 * slices out of the buffers that Files::read returns, so a buffer must outlive its slices.
 * Failures come back as none or UNLIMITED.
 */
#include "std/src/sys/thread/cgroups.h"

#include "alloc/src/vec/vec.h"
#include "core/src/num/parse_int.h"
#include "core/src/option/option.h"
#include "core/src/slice/slice.h"
#include "core/src/str/converts.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::std::sys::thread::cgroups {

namespace {

using alloc::vec::Vec;
using Bytes = Slice<u8>;

Bytes bytes_of(Str text) { return text.as_bytes(); }

bool equal(Bytes a, Bytes b) {
  // Two empty slices are equal without a memcmp call, so their pointers do not matter.
  return a.len() == b.len() && (a.len() == 0 || __builtin_memcmp(a.data(), b.data(), a.len()) == 0);
}

// Splits `text` at `separator`, at most `limit` pieces (the last keeps the
// rest), calling `piece` for each.
template <class F> void split(Bytes text, u8 separator, usize limit, F&& piece) {
  // The final piece is emitted after the loop, so empty text still yields one empty piece. With
  // limit 3, "4:cpu:/a:b" gives "4", "cpu" and "/a:b". A callback cannot end the split early; one
  // that is done has to ignore the remaining pieces, hence the flags in the callers.
  usize start = 0, count = 0;
  for (usize i = 0; i < text.len() && count + 1 < limit; ++i) {
    if (text.data()[i] != separator) continue;
    piece(Bytes(text.data() + start, i - start));
    start = i + 1;
    ++count;
  }
  piece(Bytes(text.data() + start, text.len() - start));
}

bool is_space(u8 byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' || byte == '\v';
}

Bytes trim(Bytes text) {
  usize start = 0, end = text.len();
  while (start < end && is_space(text.data()[start])) ++start;
  while (end > start && is_space(text.data()[end - 1])) --end;
  return Bytes(text.data() + start, end - start);
}

// Does any comma-separated item of `list` equal `word`?
bool has_item(Bytes list, Str word) {
  bool found = false;
  split(list, ',', ~usize{0}, [&](Bytes item) { found = found || equal(item, bytes_of(word)); });
  return found;
}

// Text that is not a plain decimal gives none, which callers treat as "no limit at this level";
// the "max" in cpu.max takes this way out.
Option<usize> parse_unsigned(Bytes text) {
  const auto parsed = core::num::from_ascii_bytes_radix<usize>(text, 10);
  if (parsed.is_err()) return None;
  return parsed.value();
}

// A path as bytes, without NUL, built by joining like a path: a piece that
// starts with '/' replaces what came before.
class PathBuf {
public:
  explicit PathBuf(Bytes start) { bytes_.extend_from_slice(start); }
  // Copies the bytes, so a file name can be built on the copy while the directory stays intact for
  // the next pop.
  PathBuf(const PathBuf& other) { bytes_.extend_from_slice(other.as_bytes()); }
  Bytes as_bytes() const { return bytes_.as_slice(); }

  void push(Bytes piece) {
    if (piece.len() > 0 && piece.data()[0] == '/')
      bytes_.clear();
    else if (bytes_.len() > 0 && bytes_.as_slice().data()[bytes_.len() - 1] != '/' && piece.len() > 0)
      bytes_.push('/');
    bytes_.extend_from_slice(piece);
  }
  // Removes the last component; false when there is none to remove.
  bool pop() {
    usize end = bytes_.len();
    const u8* data = bytes_.as_slice().data();
    while (end > 1 && data[end - 1] == '/') --end;
    usize slash = end;
    while (slash > 0 && data[slash - 1] != '/') --slash;
    // Neither "/" nor a single relative name has a parent here. Otherwise the slashes before the
    // last component go too, except a leading one: "/sys/fs" becomes "/sys", and "/sys" becomes
    // "/".
    if (slash == 0 || end <= 1) return false;
    usize keep = slash;
    while (keep > 1 && data[keep - 1] == '/') --keep;
    bytes_.truncate(keep);
    return true;
  }

private:
  Vec<u8> bytes_;
};

// The components of a path, "." and empty ones skipped.
template <class F> void components(Bytes path, F&& component) {
  split(path, '/', ~usize{0}, [&](Bytes piece) {
    if (piece.len() == 0 || equal(piece, bytes_of("."))) return;
    component(piece);
  });
}

// Is `prefix` a prefix of `path` by components (both taken as given: an
// absolute path is never a prefix of a relative one and the other way)?
// On success `rest` is `path` without that prefix's components.
bool strip_components(Bytes path, Bytes prefix, Bytes* rest = nullptr) {
  // Components drop the leading slash, so absoluteness has to be compared separately.
  const bool path_absolute = path.len() > 0 && path.data()[0] == '/';
  const bool prefix_absolute = prefix.len() > 0 && prefix.data()[0] == '/';
  if (path_absolute != prefix_absolute) return false;
  Vec<Bytes> wanted;
  components(prefix, [&](Bytes c) { wanted.push(c); });
  usize matched = 0;
  bool ok = true;
  // The end of `path` doubles as "no remainder yet"; a component is never empty, so none can start
  // there. For "docker/a/b" and prefix "docker" the remainder is "a/b", a slice into `path` rather
  // than a copy.
  const u8* rest_at = path.data() + path.len();
  components(path, [&](Bytes c) {
    if (!ok) return;
    if (matched < wanted.len()) {
      if (!equal(c, wanted.as_slice().data()[matched])) ok = false;
      ++matched;
    } else if (rest_at == path.data() + path.len()) {
      rest_at = c.data();
    }
  });
  if (!ok || matched < wanted.len()) return false;
  if (rest != nullptr) *rest = Bytes(rest_at, static_cast<usize>(path.data() + path.len() - rest_at));
  return true;
}

bool has_parent_component(Bytes path) {
  bool found = false;
  components(path, [&](Bytes c) { found = found || equal(c, bytes_of("..")); });
  return found;
}

// Opens and reads files below the root.
class Files {
public:
  explicit Files(Str root) : root_(root) {}

  // The absolute name under the root, NUL-terminated.
  Vec<u8> name(Bytes path) const {
    // Plain concatenation, not PathBuf::push, because an absolute `path` would replace the root
    // there. No separator is added, so `path` has to start with '/'.
    Vec<u8> full;
    full.extend_from_slice(bytes_of(root_));
    full.extend_from_slice(path);
    full.push(0);
    return full;
  }
  bool exists(Bytes path) const {
    if (has_nul(path)) return false;
    struct stat64 status;
    const Vec<u8> full = name(path);
    return ::stat64(reinterpret_cast<const char*>(full.as_slice().data()), &status) == 0;
  }
  // The whole file, or none when it cannot be opened or read.
  Option<Vec<u8>> read(Bytes path) const {
    if (has_nul(path)) return None;
    const Vec<u8> full = name(path);
    const int fd = ::open64(reinterpret_cast<const char*>(full.as_slice().data()), O_RDONLY | O_CLOEXEC);
    if (fd == -1) return None;
    Vec<u8> contents;
    contents.reserve(128);
    bool failed = false;
    while (true) {
      // Keeps spare room before each read; with a zero-sized buffer, read would return 0 and look
      // like the end of the file.
      if (contents.capacity() == contents.len()) contents.reserve(contents.len());
      const ssize_t got = ::read(fd, contents.as_mut_ptr() + contents.len(), contents.capacity() - contents.len());
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        failed = true;
        break;
      }
      // The bytes were written past the vector's length, so they count only once the length is
      // raised.
      contents.set_len(contents.len() + static_cast<usize>(got));
    }
    ::close(fd);
    if (failed) return None;
    return Option<Vec<u8>>(::std::move(contents));
  }

private:
  // A name with a NUL byte names no file: the system would read a shorter
  // name than the bytes say.
  static bool has_nul(Bytes path) { return path.len() > 0 && __builtin_memchr(path.data(), 0, path.len()) != nullptr; }
  Str root_;
};

Bytes first_line(Bytes text) {
  Bytes line = text;
  // Limit 2 leaves everything after the first newline in a second piece, which the flag keeps from
  // overwriting the line.
  split(text, '\n', 2, [&, first = true](Bytes piece) mutable {
    if (first) line = piece;
    first = false;
  });
  return line;
}

usize min(usize a, usize b) { return a < b ? a : b; }

usize quota_v2(const Files& files, Bytes group) {
  PathBuf path(bytes_of("/sys/fs/cgroup"));
  path.push(group);
  PathBuf controllers(path);
  controllers.push(bytes_of("cgroup.controllers"));
  if (!files.exists(controllers.as_bytes())) return UNLIMITED;
  usize quota = UNLIMITED;
  // Includes the mount directory itself; one more pop gives "/sys/fs", which fails the prefix test
  // and ends the walk.
  while (strip_components(path.as_bytes(), bytes_of("/sys/fs/cgroup"))) {
    PathBuf file(path);
    file.push(bytes_of("cpu.max"));
    const Option<Vec<u8>> contents = files.read(file.as_bytes());
    if (contents.is_some()) {
      Option<Bytes> items[2];
      usize count = 0;
      split(first_line(contents->as_slice()), ' ', ~usize{0}, [&](Bytes item) {
        if (count < 2) items[count] = item;
        ++count;
      });
      // A malformed cpu.max ends the walk with the minimum found so far, whereas a missing file
      // only skips its level. This test also guarantees that both items are set before they are
      // dereferenced.
      if (contents->len() == 0 || count < 2) break;
      const Option<usize> limit = parse_unsigned(*items[0]), period = parse_unsigned(*items[1]);
      // "150000 100000" gives 1 and "50000 100000" gives 0, so the result can be zero. A group at
      // 4 under a parent at 2 yields 2.
      if (limit.is_some() && period.is_some() && *period != 0) quota = min(quota, *limit / *period);
    }
    if (!path.pop()) break;
  }
  return quota;
}

Option<usize> read_number(const Files& files, const PathBuf& dir, Str name) {
  PathBuf file(dir);
  file.push(bytes_of(name));
  const Option<Vec<u8>> contents = files.read(file.as_bytes());
  if (contents.is_none()) return None;
  // The parser gets the digits alone; the kernel ends these files with a newline.
  return parse_unsigned(trim(contents->as_slice()));
}

// Owns its bytes, because the mount table they come from is freed when find_mount returns. `group`
// is the path relative to the mount point.
struct Mount {
  Vec<u8> mount_point;
  Vec<u8> group;
};

// The version-1 mount that holds the cpu controller and `group`, from the
// mount table.
Option<Mount> find_mount(const Files& files, Bytes group) {
  const Option<Vec<u8>> table = files.read(bytes_of("/proc/self/mountinfo"));
  if (table.is_none()) return None;
  Option<Mount> found;
  bool stop = false;
  split(table->as_slice(), '\n', ~usize{0}, [&](Bytes raw_line) {
    if (stop || found.is_some()) return;
    const Bytes line = trim(raw_line);
    if (line.len() == 0) return;
    Vec<Bytes> items;
    split(line, ' ', ~usize{0}, [&](Bytes item) { items.push(item); });
    usize separator = items.len();
    // Six fixed fields come first, then a varying number of optional ones up to a lone "-", so the
    // search starts at index 6.
    for (usize i = 6; i < items.len(); ++i)
      if (equal(items.as_slice().data()[i], bytes_of("-"))) {
        separator = i;
        break;
      }
    // The type follows the separator; the super options end the line.
    if (items.len() < 10 || separator + 2 >= items.len()) {
      stop = true;
      return;
    }
    const Bytes type = items.as_slice().data()[separator + 1];
    const Bytes options = items.as_slice().data()[items.len() - 1];
    if (!equal(type, bytes_of("cgroup")) || !has_item(options, "cpu")) return;
    Bytes sub_path = items.as_slice().data()[3];
    // `group` arrived without its leading slash, and strip_components rejects a mix of absolute
    // and relative. A mount of "/docker" with group "docker/app" leaves "app"; a mount of "/"
    // leaves the group whole.
    if (sub_path.len() > 0 && sub_path.data()[0] == '/') sub_path = Bytes(sub_path.data() + 1, sub_path.len() - 1);
    Bytes rest;
    if (!strip_components(group, sub_path, &rest)) return;
    Mount mount;
    mount.mount_point.extend_from_slice(items.as_slice().data()[4]);
    mount.group.extend_from_slice(rest);
    found = Option<Mount>(::std::move(mount));
  });
  return found;
}

usize quota_v1(const Files& files, Bytes group) {
  // Tries the two customary mount points before parsing the mount table. The first location where
  // the group's directory exists decides the result, even if no limit is found there.
  for (int location = 0; location < 3; ++location) {
    Vec<u8> mount;
    Vec<u8> relative;
    if (location < 2) {
      mount.extend_from_slice(bytes_of(location == 0 ? Str("/sys/fs/cgroup/cpu") : Str("/sys/fs/cgroup/cpu,cpuacct")));
      relative.extend_from_slice(group);
    } else {
      Option<Mount> found = find_mount(files, group);
      if (found.is_none()) return UNLIMITED;
      mount = ::std::move(found->mount_point);
      relative = ::std::move(found->group);
    }
    PathBuf dir(mount.as_slice());
    dir.push(relative.as_slice());
    if (!files.exists(dir.as_bytes())) continue;
    usize quota = UNLIMITED;
    while (strip_components(dir.as_bytes(), mount.as_slice())) {
      const Option<usize> limit = read_number(files, dir, "cpu.cfs_quota_us");
      const Option<usize> period = read_number(files, dir, "cpu.cfs_period_us");
      if (limit.is_some() && period.is_some() && *period != 0) quota = min(quota, *limit / *period);
      // Needed when the mount is "/": the prefix test would hold forever, and only the failing pop
      // ends the loop.
      if (!dir.pop()) break;
    }
    return quota;
  }
  return UNLIMITED;
}

} // namespace

usize quota_under(Str root) {
  const Files files(root);
  const Option<Vec<u8>> table = files.read(bytes_of("/proc/self/cgroup"));
  if (table.is_none()) return UNLIMITED;
  int version = 0;
  Bytes group;
  split(table->as_slice(), '\n', ~usize{0}, [&](Bytes line) {
    Bytes fields[3];
    usize count = 0;
    // Lines read "id:controllers:path"; limit 3 keeps colons inside the path. The empty piece
    // after the last newline has one field and is dropped below.
    split(line, ':', 3, [&](Bytes field) {
      if (count < 3) fields[count] = field;
      ++count;
    });
    // Malformed lines, and paths that are not absolute, say nothing.
    if (count < 3 || fields[2].len() == 0 || fields[2].data()[0] != '/') return;
    // Without its slash the path joins onto a mount point in PathBuf::push instead of replacing
    // it. It points into `table`, which lives until the return.
    const Bytes path(fields[2].data() + 1, fields[2].len() - 1);
    if (fields[1].len() == 0) {
      // An empty controller list marks the version 2 entry. It counts only while nothing else was
      // found, whereas a version 1 line naming cpu overrides it in either order, since that
      // hierarchy then controls the CPU time.
      if (version == 0) {
        version = 2;
        group = path;
      }
    } else if (core::str::from_utf8(fields[1]).is_ok() && has_item(fields[1], "cpu")) {
      version = 1;
      group = path;
    }
  });
  // A group that climbs out of its hierarchy (possible inside a cgroup
  // namespace) would be measured against somebody else's limits.
  if (version == 0 || has_parent_component(group)) return UNLIMITED;
  return version == 2 ? quota_v2(files, group) : quota_v1(files, group);
}

usize quota() { return quota_under(""); }

} // namespace vesk::std::sys::thread::cgroups
