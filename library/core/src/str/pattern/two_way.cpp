#include "core/src/str/pattern/two_way.h"

namespace vesk::core::str::pattern {

namespace detail {

// The classic scan: `left` is the best suffix start so far, `right` the
// start of the challenger, `offset` how far the two agree. A challenger
// byte that sorts lower makes everything up to it one period of the
// candidate; a higher one makes the challenger the new candidate.
MaximalSuffix maximal_suffix(const u8* bytes, usize len, bool reversed_order) {
  usize left = 0, right = 1, offset = 0, period = 1;
  while (right + offset < len) {
    const u8 challenger = bytes[right + offset];
    const u8 candidate = bytes[left + offset];
    if (reversed_order ? challenger > candidate : challenger < candidate) {
      right += offset + 1;
      offset = 0;
      period = right - left;
    } else if (challenger == candidate) {
      if (offset + 1 == period) {
        right += offset + 1;
        offset = 0;
      } else {
        ++offset;
      }
    } else {
      left = right;
      right += 1;
      offset = 0;
      period = 1;
    }
  }
  return {left, period};
}

// The same scan over the bytes from the end. It stops when the period
// reaches the needle's: the factorisation found then has that local period,
// which is what the backward shifts rely on.
usize reverse_maximal_suffix(const u8* bytes, usize len, usize known_period, bool reversed_order) {
  usize left = 0, right = 1, offset = 0, period = 1;
  while (right + offset < len) {
    const u8 challenger = bytes[len - (1 + right + offset)];
    const u8 candidate = bytes[len - (1 + left + offset)];
    if (reversed_order ? challenger > candidate : challenger < candidate) {
      right += offset + 1;
      offset = 0;
      period = right - left;
    } else if (challenger == candidate) {
      if (offset + 1 == period) {
        right += offset + 1;
        offset = 0;
      } else {
        ++offset;
      }
    } else {
      left = right;
      right += 1;
      offset = 0;
      period = 1;
    }
    if (period == known_period) break;
  }
  return left;
}

} // namespace detail

namespace {

template <bool LongPeriod, bool StopAtReject>
SearchStep forward(TwoWayState& s, const u8* haystack, usize haystack_len, const u8* needle, usize n) {
  const usize old_position = s.position;
  const usize last = n - 1;
  for (;;) {
    if (StopAtReject && s.position != old_position) return SearchStep::reject(old_position, s.position);
    if (s.position + last >= haystack_len) {
      const usize from = s.position;
      s.position = haystack_len;
      if (StopAtReject && from < haystack_len) return SearchStep::reject(from, haystack_len);
      return SearchStep::done();
    }
    const u8* window = haystack + s.position;
    if (!s.byteset_contains(window[last])) {
      s.position += n;
      if (!LongPeriod) s.memory = 0;
      continue;
    }
    // The right part, forwards; in a periodic needle the prefix up to
    // `memory` is already known to match.
    usize i = LongPeriod ? s.crit_pos : (s.crit_pos > s.memory ? s.crit_pos : s.memory);
    while (i < n && needle[i] == window[i]) ++i;
    if (i < n) {
      s.position += i - s.crit_pos + 1;
      if (!LongPeriod) s.memory = 0;
      continue;
    }
    // The left part, backwards down to the known prefix.
    const usize stop = LongPeriod ? 0 : s.memory;
    usize j = s.crit_pos;
    while (j > stop && needle[j - 1] == window[j - 1]) --j;
    if (j > stop) {
      s.position += s.period;
      // The right part matched, and the shift is one period: the first
      // n - period bytes of the next window are that part again.
      if (!LongPeriod) s.memory = n - s.period;
      continue;
    }
    const usize start = s.position;
    // Matches do not overlap.
    s.position += n;
    if (!LongPeriod) s.memory = 0;
    return SearchStep::match(start, start + n);
  }
}

template <bool LongPeriod, bool StopAtReject>
SearchStep backward(TwoWayState& s, const u8* haystack, const u8* needle, usize n) {
  const usize old_end = s.end;
  for (;;) {
    if (StopAtReject && s.end != old_end) return SearchStep::reject(s.end, old_end);
    if (s.end < n) {
      const usize to = s.end;
      s.end = 0;
      if (StopAtReject && to > 0) return SearchStep::reject(0, to);
      return SearchStep::done();
    }
    const u8* window = haystack + (s.end - n);
    if (!s.byteset_contains(window[0])) {
      s.end -= n;
      if (!LongPeriod) s.memory_back = n;
      continue;
    }
    // The left part, backwards from crit_pos_back; in a periodic needle
    // the suffix from `memory_back` on is already known to match.
    const usize crit =
        LongPeriod ? s.crit_pos_back : (s.crit_pos_back < s.memory_back ? s.crit_pos_back : s.memory_back);
    usize i = crit;
    while (i > 0 && needle[i - 1] == window[i - 1]) --i;
    if (i > 0) {
      s.end -= s.crit_pos_back - (i - 1);
      if (!LongPeriod) s.memory_back = n;
      continue;
    }
    // The right part, forwards up to the known suffix.
    const usize stop = LongPeriod ? n : s.memory_back;
    usize j = s.crit_pos_back;
    while (j < stop && needle[j] == window[j]) ++j;
    if (j < stop) {
      s.end -= s.period;
      if (!LongPeriod) s.memory_back = s.period;
      continue;
    }
    const usize start = s.end - n;
    s.end -= n;
    if (!LongPeriod) s.memory_back = n;
    return SearchStep::match(start, start + n);
  }
}

} // namespace

TwoWayState TwoWayState::make(const u8* needle, usize needle_len, usize haystack_len) {
  const detail::MaximalSuffix lower = detail::maximal_suffix(needle, needle_len, false);
  const detail::MaximalSuffix upper = detail::maximal_suffix(needle, needle_len, true);
  const detail::MaximalSuffix critical = lower.start > upper.start ? lower : upper;

  TwoWayState s{};
  s.crit_pos = critical.start;
  s.position = 0;
  s.end = haystack_len;
  for (usize i = 0; i < needle_len; ++i) s.byteset |= u64{1} << (needle[i] & 63);

  // Periodic when the prefix before the cut recurs one period later. An
  // empty prefix always does.
  const bool periodic = critical.period + critical.start <= needle_len &&
                        __builtin_memcmp(needle, needle + critical.period, critical.start) == 0;
  if (periodic) {
    s.period = critical.period;
    const usize back_lower = detail::reverse_maximal_suffix(needle, needle_len, s.period, false);
    const usize back_upper = detail::reverse_maximal_suffix(needle, needle_len, s.period, true);
    s.crit_pos_back = needle_len - (back_lower > back_upper ? back_lower : back_upper);
    s.memory = 0;
    s.memory_back = needle_len;
  } else {
    // Without a short period every shift by more than the longer part is
    // safe, and no prefix is ever known after one.
    const usize longer = s.crit_pos > needle_len - s.crit_pos ? s.crit_pos : needle_len - s.crit_pos;
    s.period = longer + 1;
    s.crit_pos_back = s.crit_pos;
    s.memory = LONG_PERIOD;
    s.memory_back = LONG_PERIOD;
  }
  return s;
}

SearchStep TwoWayState::next(const u8* haystack, usize haystack_len, const u8* needle, usize needle_len,
                             bool stop_at_reject) {
  if (is_long_period())
    return stop_at_reject ? forward<true, true>(*this, haystack, haystack_len, needle, needle_len)
                          : forward<true, false>(*this, haystack, haystack_len, needle, needle_len);
  return stop_at_reject ? forward<false, true>(*this, haystack, haystack_len, needle, needle_len)
                        : forward<false, false>(*this, haystack, haystack_len, needle, needle_len);
}

SearchStep TwoWayState::next_back(const u8* haystack, const u8* needle, usize needle_len, bool stop_at_reject) {
  if (is_long_period())
    return stop_at_reject ? backward<true, true>(*this, haystack, needle, needle_len)
                          : backward<true, false>(*this, haystack, needle, needle_len);
  return stop_at_reject ? backward<false, true>(*this, haystack, needle, needle_len)
                        : backward<false, false>(*this, haystack, needle, needle_len);
}

} // namespace vesk::core::str::pattern
