#pragma once

// channel<T>: a synchronous channel of capacity 0 (a rendezvous) for any number of senders and
// receivers.
//
// The channel never holds a value. It is in one of three states: idle, senders waiting (each with
// one pending value) or receivers waiting. A waiting send and a waiting receive never coexist: the
// side that arrives second completes the hand-over at once, moving the value straight from the
// sender to the receiver, and goes on without waiting; the side that waited is released only once
// the value is wholly in the receiver's hands. Waiting senders and waiting receivers are each
// served in the order in which they arrived, so values reach receivers in the order of the sends.
// A side that must wait first watches for its partner for a few microseconds, then sleeps.
//
// Thread safety: send and receive may be called from any number of threads at once.
//
// Lifetime: it is an error to destroy a channel while a thread may still wait in it. A channel
// that a thread may still be waiting in when the process exits must therefore never be destroyed.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

template <class T>
class channel {
    // A hand-over must not fail halfway, with one side released and the value lost.
    static_assert(std::is_nothrow_move_constructible_v<T>);

public:
    channel() = default;
    channel(const channel&) = delete;
    channel& operator=(const channel&) = delete;
    ~channel() = default;

    // Hands `value` to a receiver. Returns at once if a receiver is waiting, else blocks until
    // the next receive has taken the value.
    void send(T value) {
        std::unique_lock hold{lock_};
        if (waiter* receiver = receivers_.pop()) {
            receiver->item.emplace(std::move(value));
            release(*receiver);
            return;
        }
        waiter self;
        self.item.emplace(std::move(value));
        senders_.push(self);
        wait(hold, self);
    }

    // Takes a value from a sender. Returns at once if a sender is waiting, else blocks until the
    // next send hands a value over.
    T receive() {
        std::unique_lock hold{lock_};
        if (waiter* sender = senders_.pop()) {
            T value = std::move(*sender->item);
            release(*sender);
            return value;
        }
        waiter self;
        receivers_.push(self);
        wait(hold, self);
        return std::move(*self.item);
    }

private:
    // A blocked send or receive. It lives in the frame of its thread, so whoever releases it
    // touches it last either by setting `done`, while the waiter is still awake, or, once the
    // waiter sleeps, by notifying it under the lock, which the waiter takes again before it
    // returns.
    struct waiter {
        std::optional<T> item;  // the sender's pending value, or the receiver's place for one
        std::atomic<bool> done = false;  // set, under the lock, once the hand-over is complete
        bool asleep = false;             // written under the lock, before the waiter sleeps
        std::condition_variable woken;   // its own thread waits on it alone
        waiter* next = nullptr;          // the next waiter in arrival order
    };

    // Waiters of one side in arrival order, linked through the waiters themselves.
    class queue {
    public:
        void push(waiter& w) {
            (tail_ != nullptr ? tail_->next : head_) = &w;
            tail_ = &w;
        }
        waiter* pop() {
            waiter* w = head_;
            if (w != nullptr) {
                head_ = w->next;
                if (head_ == nullptr) {
                    tail_ = nullptr;
                }
            }
            return w;
        }

    private:
        waiter* head_ = nullptr;
        waiter* tail_ = nullptr;
    };

    // A partner that is running completes the hand-over within a microsecond or two: waiting for
    // it awake that long costs far less than sleeping and being woken. Builds for helgrind and DRD,
    // which follow locks and condition variables but not atomics, make every waiter sleep at once,
    // so that they see the whole hand-over.
#ifdef PLATFORM_CHANNEL_NO_AWAKE_WAIT
    static constexpr std::chrono::microseconds awake_wait{0};
#else
    static constexpr std::chrono::microseconds awake_wait{5};
#endif

    // Called with `self` queued and the lock held; returns once `self` has been released, with the
    // lock held only if it slept.
    static void wait(std::unique_lock<std::mutex>& hold, waiter& self) {
        if constexpr (awake_wait.count() > 0) {
            hold.unlock();
            const auto until = std::chrono::steady_clock::now() + awake_wait;
            do {
                if (self.done.load(std::memory_order_acquire)) {
                    return;
                }
            } while (std::chrono::steady_clock::now() < until);
            hold.lock();
        }
        self.asleep = true;
        self.woken.wait(hold, [&] { return self.done.load(std::memory_order_relaxed); });
    }

    // Called with the lock held. An awake waiter may return as soon as `done` is set, so that is
    // the last touch; a sleeping one is notified before the lock is released, which keeps it, and
    // so its condition variable, alive until the notification is over.
    static void release(waiter& w) {
        if (!w.asleep) {
            w.done.store(true, std::memory_order_release);
            return;
        }
        w.done.store(true, std::memory_order_relaxed);
        w.woken.notify_one();
    }

    std::mutex lock_;  // guards both queues and every waiter in them
    queue senders_;    // blocked sends; empty whenever receivers_ is not
    queue receivers_;  // blocked receives; empty whenever senders_ is not
};

}  // namespace platform
