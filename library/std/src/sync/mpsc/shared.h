// The block that a channel's senders and its receiver share, and the
// algorithms of the three flavours over it.
//
// One lock (the library's non-poisoning futex Mutex) guards the whole
// state; condition variables carry the wake-ups: `receiver_ready` for a
// thread blocked in a receive, `sender_ready` for senders waiting for room
// in a bounded channel or for the offer slot of a rendezvous, and
// `offer_taken` for the sender whose offer is out. A thread that sleeps
// counts itself in the state first, so the other side makes the wake-up
// system call only when someone sleeps and no notification is already on
// its way to it (Sleepers), and makes it after releasing the lock (a woken
// thread then does not run straight into a held lock). A wake-up cannot
// be lost: the sleeper counted itself and read the condition variable's
// counter while it held the lock, so a notification made after the unlock
// changes the counter and the sleep returns at once.
//
// Flavours:
// - Buffered (unbounded, or bounded by `capacity` > 0): messages wait in a
//   Queue. A send into a full bounded channel sleeps until the receiver
//   takes one.
// - Rendezvous (`capacity` 0): nothing is buffered. A sender puts its
//   message into a Packet on its own stack, offers the packet (one offer
//   at a time; the others wait for the slot) and sleeps until the receiver
//   has taken the message out. `try_send` succeeds only when a receiver is
//   already sleeping; it offers the block's own `spare` packet and returns.
//   The state names the offer by its ZeroToken, the packet's address.
//
// Disconnection: when the last sender goes, receivers drain what is queued
// and then fail; when the receiver goes, queued messages are destroyed at
// once (outside the lock, so a message's destructor may use the channel)
// and every send fails, handing its message back; a sender sleeping on a
// rendezvous takes its offered message back.
//
// Counts: `senders` counts the sending handles, `handles` every handle;
// the last handle destroys the block. The counts only grow from an
// existing handle, so increments are relaxed; every decrement is
// acquire-release, so each handle's uses happen before the destruction.
#pragma once

#include "alloc/src/alloc/global.h"
#include "alloc/src/raw_vec/raw_vec.h"
#include "core/src/option/option.h"
#include "core/src/primitive/int.h"
#include "core/src/result/result.h"
#include "core/src/sync/atomic.h"
#include "core/src/time/duration.h"
#include "std/src/sync/mpsc/errors.h"
#include "std/src/sync/mpsc/queue.h"
#include "std/src/sync/mpsc/zero_token.h"
#include "std/src/sync/nonpoison/condvar.h"
#include "std/src/sync/nonpoison/mutex.h"
#include "std/src/time/instant.h"

#include <new>
#include <utility>

namespace vesk::std::sync::mpsc::detail {

namespace atomic = core::sync::atomic;

// A count of handles passed the largest isize: only leaked handles get
// there. Aborts.
[[noreturn, gnu::cold, gnu::visibility("default")]] void handle_count_overflow();

// A message on offer on a rendezvous channel.
template <class T> struct Packet {
  Option<T> message;
  bool taken = false;

  ZeroToken token() const { return ZeroToken{reinterpret_cast<usize>(this)}; }
  static Packet* from_token(ZeroToken token) { return reinterpret_cast<Packet*>(token.value); }
};

// The threads asleep on one condition variable, and how many of them a
// notification is already on its way to. Without the second count, every
// send while the receiver is still waking up would make another wake-up
// system call, slowing the sender until the receiver catches up and sleeps
// again, message after message.
//
// Each thread that wakes, for whatever reason, takes one off `notified`:
// the count may then fall short of the notifications still travelling,
// which costs at most a needless wake-up, but it never exceeds them, which
// would leave a sleeper that nobody wakes. (Lowering `notified` only to
// `sleeping` is not enough: when one of two sleepers takes the one
// notification, the count would still promise one to the other.)
struct Sleepers {
  u32 sleeping = 0;
  u32 notified = 0;

  void enter() { ++sleeping; }
  void leave() {
    --sleeping;
    if (notified > 0) --notified;
    if (notified > sleeping) notified = sleeping;
  }
  // Whether a sleeper still needs a notification; counts the one the caller
  // is then to make.
  bool take_one() {
    if (sleeping == notified) return false;
    ++notified;
    return true;
  }
  bool take_all() {
    notified = sleeping;
    return sleeping > 0;
  }
  bool any() const { return sleeping > 0; }
};

template <class T> struct State {
  Queue<T> queue;
  bool senders_gone = false;
  bool receiver_gone = false;
  Sleepers receivers;
  // Senders waiting for room (bounded) or for the offer slot (rendezvous).
  Sleepers senders;
  // Senders whose offer is out, or was taken but who have not woken yet: a
  // count, since the next offerer may sleep before the last one wakes.
  u32 offerers_sleeping = 0;
  // The packet on offer, by its token (0: none). The state holds the
  // token, not a pointer: the packet may live on a sender's stack, and the
  // sender withdraws it before it returns.
  ZeroToken offer{0};
  Packet<T> spare;
};

// What a receive waits for: nothing, until a deadline, or for ever.
struct Wait {
  enum class Kind : u8 { None, Until, Forever } kind;
  Option<time::Instant> deadline; // with Until

  static Wait none() { return {Kind::None, None}; }
  static Wait forever() { return {Kind::Forever, None}; }
  // A timeout too large for the clock waits for ever.
  static Wait after(core::time::Duration timeout) {
    const Option<time::Instant> deadline = time::Instant::now().checked_add(timeout);
    if (deadline.is_none()) return forever();
    return {Kind::Until, deadline};
  }
  static Wait until(time::Instant deadline) { return {Kind::Until, deadline}; }
};

// Why a receive came back without a message.
enum class RecvFailure : u8 { Empty, Timeout, Disconnected };

template <class T> class Shared {
public:
  // A new block with one sender and the receiver. `capacity`: None for an
  // unbounded channel, else the bound (0: rendezvous).
  static Shared* make(Option<usize> capacity) {
    const alloc::alloc::Layout layout{sizeof(Shared), alignof(Shared)};
    u8* block = alloc::alloc::alloc(layout);
    if (block == nullptr) [[unlikely]]
      alloc::alloc::handle_alloc_error(layout);
    return ::new (static_cast<void*>(block)) Shared(capacity);
  }

  void add_sender() {
    if (senders_.fetch_add(1, atomic::memory_order_relaxed) > alloc::raw_vec::ISIZE_MAX) [[unlikely]]
      handle_count_overflow();
    (void)handles_.fetch_add(1, atomic::memory_order_relaxed);
  }

  void drop_sender() {
    if (senders_.fetch_sub(1, atomic::memory_order_acq_rel) == 1) disconnect_senders();
    release();
  }

  void drop_receiver() {
    disconnect_receiver();
    release();
  }

  // Sends without waiting for room: the unbounded flavour. Fails only when
  // the receiver is gone.
  Result<void, SendError<T>> send_unbounded(T message) {
    auto state = state_.lock();
    if (state->receiver_gone) return Err(SendError<T>{::std::move(message)});
    state->queue.push(::std::move(message));
    const bool wake = state->receivers.take_one();
    unlock(state);
    if (wake) receiver_ready_.notify_one();
    return Ok();
  }

  // Sends on a bounded or rendezvous channel. With `block`, waits for room
  // (or for the receiver to take the message); without, fails Full.
  Result<void, TrySendError<T>> send_bounded(T message, bool block) {
    if (capacity_ == 0) return send_rendezvous(::std::move(message), block);
    auto state = state_.lock();
    while (true) {
      if (state->receiver_gone) return Err(TrySendError<T>::disconnected(::std::move(message)));
      if (state->queue.len() < capacity_) break;
      if (!block) return Err(TrySendError<T>::full(::std::move(message)));
      state->senders.enter();
      sender_ready_.wait(state);
      state->senders.leave();
    }
    state->queue.push(::std::move(message));
    const bool wake = state->receivers.take_one();
    unlock(state);
    if (wake) receiver_ready_.notify_one();
    return Ok();
  }

  Result<T, RecvFailure> recv(Wait wait) {
    auto state = state_.lock();
    while (true) {
      if (!state->queue.is_empty()) {
        T message = state->queue.pop();
        // A bounded channel has room again.
        const bool wake = state->senders.take_one();
        unlock(state);
        if (wake) sender_ready_.notify_one();
        return Ok(::std::move(message));
      }
      if (state->offer.value != 0) {
        Packet<T>* packet = Packet<T>::from_token(::std::exchange(state->offer, ZeroToken{0}));
        T message = packet->message.take().unwrap();
        packet->taken = true;
        // The offering sender waits for `taken`, one other for the slot.
        const bool wake_offerer = state->offerers_sleeping > 0;
        const bool wake_next = state->senders.take_one();
        unlock(state);
        // All: a woken offerer rechecks its own packet.
        if (wake_offerer) offer_taken_.notify_all();
        if (wake_next) sender_ready_.notify_one();
        return Ok(::std::move(message));
      }
      if (state->senders_gone) return Err(RecvFailure::Disconnected);
      if (wait.kind == Wait::Kind::None) return Err(RecvFailure::Empty);
      if (wait.kind == Wait::Kind::Forever) {
        state->receivers.enter();
        receiver_ready_.wait(state);
        state->receivers.leave();
      } else {
        // The condition is tested before the deadline, so a message that
        // arrived as the wait timed out is still taken.
        const time::Instant now = time::Instant::now();
        if (now >= *wait.deadline) return Err(RecvFailure::Timeout);
        state->receivers.enter();
        (void)receiver_ready_.wait_timeout(state, *wait.deadline - now);
        state->receivers.leave();
      }
    }
  }

private:
  explicit Shared(Option<usize> capacity)
      : capacity_(capacity.is_some() ? *capacity : alloc::raw_vec::USIZE_MAX), senders_(1), handles_(2) {}

  Result<void, TrySendError<T>> send_rendezvous(T message, bool block) {
    auto state = state_.lock();
    if (!block) {
      if (state->receiver_gone) return Err(TrySendError<T>::disconnected(::std::move(message)));
      // Only a receiver that already sleeps can take the message now.
      if (!state->receivers.any() || state->offer.value != 0) return Err(TrySendError<T>::full(::std::move(message)));
      state->spare.message = ::std::move(message);
      state->spare.taken = false;
      state->offer = state->spare.token();
      const bool wake = state->receivers.take_one();
      unlock(state);
      if (wake) receiver_ready_.notify_one();
      return Ok();
    }
    // Wait for the offer slot.
    while (!state->receiver_gone && state->offer.value != 0) {
      state->senders.enter();
      sender_ready_.wait(state);
      state->senders.leave();
    }
    if (state->receiver_gone) return Err(TrySendError<T>::disconnected(::std::move(message)));
    Packet<T> packet;
    packet.message = ::std::move(message);
    state->offer = packet.token();
    if (state->receivers.take_one()) receiver_ready_.notify_one();
    // The packet lives on this stack: leave only once it is taken or
    // withdrawn.
    while (!packet.taken && !state->receiver_gone) {
      ++state->offerers_sleeping;
      offer_taken_.wait(state);
      --state->offerers_sleeping;
    }
    // A taken packet is no longer on offer; one the receiver left behind
    // when it went away is withdrawn here. Either way no pointer to this
    // stack survives the call.
    if (state->offer == packet.token()) state->offer = ZeroToken{0};
    if (packet.taken) return Ok();
    return Err(TrySendError<T>::disconnected(packet.message.take().unwrap()));
  }

  void disconnect_senders() {
    bool wake;
    {
      auto state = state_.lock();
      state->senders_gone = true;
      wake = state->receivers.take_all();
    }
    if (wake) receiver_ready_.notify_all();
  }

  void disconnect_receiver() {
    Queue<T> discarded;
    Option<T> spare;
    bool wake;
    {
      auto state = state_.lock();
      state->receiver_gone = true;
      discarded = ::std::move(state->queue);
      if (state->offer == state->spare.token()) {
        state->offer = ZeroToken{0};
        spare = state->spare.message.take();
      }
      wake = state->senders.take_all() || state->offerers_sleeping > 0;
    }
    if (wake) {
      sender_ready_.notify_all();
      offer_taken_.notify_all();
    }
    // `discarded` and `spare` are destroyed here, with the lock free.
  }

  // Releases the lock before the guard's end of scope.
  template <class Guard> static void unlock(Guard& guard) { Guard released(::std::move(guard)); }

  void release() {
    if (handles_.fetch_sub(1, atomic::memory_order_acq_rel) != 1) return;
    this->~Shared();
    alloc::alloc::dealloc(reinterpret_cast<u8*>(this), {sizeof(Shared), alignof(Shared)});
  }

  nonpoison::Mutex<State<T>> state_;
  nonpoison::Condvar receiver_ready_;
  nonpoison::Condvar sender_ready_;
  nonpoison::Condvar offer_taken_;
  const usize capacity_;
  atomic::Atomic<usize> senders_;
  atomic::Atomic<usize> handles_;
};

} // namespace vesk::std::sync::mpsc::detail
