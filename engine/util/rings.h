#pragma once
// Bounded single-producer, single-consumer rings that carry owned objects between two threads:
// the main and the audio thread, or the editor and the shell. Neither end blocks or allocates;
// objects still inside when the last end goes are dropped with the ring (on whichever thread
// lets go last: the main thread).
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace hm {

template <class T>
struct RingBlock {
  explicit RingBlock(std::uint32_t cap) : slots(std::make_unique<T[]>(cap)), capacity(cap) {}

  // Indices run over 0..2C-1 so that full (difference C) and empty (difference 0) differ.
  std::uint32_t advance(std::uint32_t i) const { return i + 1 == 2 * capacity ? 0 : i + 1; }
  std::uint32_t slot(std::uint32_t i) const { return i < capacity ? i : i - capacity; }
  std::uint32_t distance(std::uint32_t tail_i, std::uint32_t head_i) const {
    return (tail_i + 2 * capacity - head_i) % (2 * capacity);
  }

  alignas(128) std::atomic<std::uint32_t> head{0};  // next slot to read; consumer writes it
  alignas(128) std::atomic<std::uint32_t> tail{0};  // next slot to write; producer writes it
  alignas(128) std::unique_ptr<T[]> slots;
  std::uint32_t capacity;
};

template <class T>
class RingProducer {
 public:
  RingProducer() = default;
  explicit RingProducer(std::shared_ptr<RingBlock<T>> b) : b_(std::move(b)) {}

  // [any-thread, no alloc] the object comes back when the ring is full.
  std::optional<T> push(T object) {
    if (full()) return std::optional<T>(std::move(object));
    b_->slots[b_->slot(tail_)] = std::move(object);
    tail_ = b_->advance(tail_);
    b_->tail.store(tail_, std::memory_order_release);
    return std::nullopt;
  }

  // [any-thread, no alloc] compared with the consumer's present index.
  bool full() {
    if (b_->distance(tail_, cached_head_) != b_->capacity) return false;
    cached_head_ = b_->head.load(std::memory_order_acquire);
    return b_->distance(tail_, cached_head_) == b_->capacity;
  }

  // [any-thread, no alloc] room left, compared with the consumer's present index.
  std::uint32_t free_slots() {
    cached_head_ = b_->head.load(std::memory_order_acquire);
    return b_->capacity - b_->distance(tail_, cached_head_);
  }

  explicit operator bool() const { return static_cast<bool>(b_); }

 private:
  std::shared_ptr<RingBlock<T>> b_;
  std::uint32_t tail_ = 0;
  std::uint32_t cached_head_ = 0;
};

template <class T>
class RingConsumer {
 public:
  RingConsumer() = default;
  explicit RingConsumer(std::shared_ptr<RingBlock<T>> b) : b_(std::move(b)) {}

  // [any-thread, no alloc] the oldest object, or none when the ring is empty.
  std::optional<T> pop() {
    if (head_ == cached_tail_) {
      cached_tail_ = b_->tail.load(std::memory_order_acquire);
      if (head_ == cached_tail_) return std::nullopt;
    }
    std::optional<T> out(std::move(b_->slots[b_->slot(head_)]));
    head_ = b_->advance(head_);
    b_->head.store(head_, std::memory_order_release);
    return out;
  }

  // [any-thread, no alloc] objects waiting (approximate while the producer runs).
  std::uint32_t size() const {
    return b_->distance(b_->tail.load(std::memory_order_acquire), b_->head.load(std::memory_order_acquire));
  }

  explicit operator bool() const { return static_cast<bool>(b_); }

 private:
  std::shared_ptr<RingBlock<T>> b_;
  std::uint32_t head_ = 0;
  std::uint32_t cached_tail_ = 0;
};

template <class T>
struct Ring {
  RingProducer<T> producer;
  RingConsumer<T> consumer;
};

// [main-thread] allocates the shared block.
template <class T>
Ring<T> make_ring(std::uint32_t capacity) {
  auto block = std::make_shared<RingBlock<T>>(capacity);
  return {RingProducer<T>(block), RingConsumer<T>(std::move(block))};
}

}  // namespace hm
