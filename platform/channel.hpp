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
//
// Thread safety: send and receive may be called from any number of threads at once.
//
// Lifetime: it is an error to destroy a channel while a thread may still wait in it. A channel
// that a thread may still be waiting in when the process exits must therefore never be destroyed.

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
        self.woken.wait(hold, [&] { return self.done; });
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
        self.woken.wait(hold, [&] { return self.done; });
        return std::move(*self.item);
    }

private:
    // A blocked send or receive. It lives in the frame of its thread, which does not return before
    // it has been released and has taken the channel's lock again, so whoever releases it may touch
    // it only while holding that lock.
    struct waiter {
        std::optional<T> item;  // the sender's pending value, or the receiver's place for one
        bool done = false;      // set, under the lock, once the hand-over is complete
        std::condition_variable woken;  // its own thread waits on it alone
        waiter* next = nullptr;         // the next waiter in arrival order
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

    // Called with the lock held: notifying before the lock is released keeps the waiter, and so
    // its condition variable, alive until the notification is over.
    static void release(waiter& w) {
        w.done = true;
        w.woken.notify_one();
    }

    std::mutex lock_;  // guards both queues and every waiter in them
    queue senders_;    // blocked sends; empty whenever receivers_ is not
    queue receivers_;  // blocked receives; empty whenever senders_ is not
};

}  // namespace platform
