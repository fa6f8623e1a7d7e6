#pragma once
// Single-precision FFTs of one size, shared by every module that transforms audio.
// Plans are made on the main thread (one process-wide planner lock, since hosts create
// instances from several threads); executing a plan is allocation- and lock-free and may
// run on the audio thread, on buffers from `FftBuffer` (the alignment the plan was made for).
#include <complex>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace hm {

using Complex = std::complex<float>;

// Allocator giving the alignment the plans were made for (wide enough for any SIMD path).
template <class T>
struct FftAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlign{64};
  FftAllocator() = default;
  template <class U>
  FftAllocator(const FftAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlign)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, kAlign); }
  template <class U>
  bool operator==(const FftAllocator<U>&) const { return true; }
};

template <class T>
using FftBuffer = std::vector<T, FftAllocator<T>>;

enum class FftDirection { forward, inverse };

// An unnormalised complex transform of length n: forward uses exp(-2πi jk/n), inverse
// exp(+2πi jk/n), so forward then inverse scales by n.
class FftPlan {
 public:
  // [main-thread] in_place: whether `execute` will be given the same buffer twice.
  static std::shared_ptr<const FftPlan> complex(std::size_t n, FftDirection dir, bool in_place = true);
  ~FftPlan();
  FftPlan(const FftPlan&) = delete;
  FftPlan& operator=(const FftPlan&) = delete;

  std::size_t size() const { return n_; }
  bool in_place() const { return in_place_; }

  // [audio-thread, no alloc] `data` holds size() values from an FftBuffer.
  void execute(std::span<Complex> data) const;
  // [audio-thread, no alloc] out-of-place plans only; neither span overlaps the other.
  void execute(std::span<const Complex> in, std::span<Complex> out) const;

 private:
  FftPlan(void* plan, std::size_t n, bool in_place) : plan_(plan), n_(n), in_place_(in_place) {}
  void* plan_;
  std::size_t n_;
  bool in_place_;
};

// An unnormalised real transform of length n (even): forward takes n reals to n / 2 + 1
// complex bins, inverse takes them back (and overwrites its input, as the library does).
class RealFftPlan {
 public:
  // [main-thread]
  static std::shared_ptr<const RealFftPlan> make(std::size_t n, FftDirection dir);
  ~RealFftPlan();
  RealFftPlan(const RealFftPlan&) = delete;
  RealFftPlan& operator=(const RealFftPlan&) = delete;

  std::size_t size() const { return n_; }
  std::size_t bins() const { return n_ / 2 + 1; }
  FftDirection direction() const { return dir_; }

  // [audio-thread, no alloc] forward plans: size() reals in, bins() values out.
  void forward(std::span<const float> in, std::span<Complex> out) const;
  // [audio-thread, no alloc] inverse plans: bins() values in (clobbered), size() reals out.
  void inverse(std::span<Complex> in, std::span<float> out) const;

 private:
  RealFftPlan(void* plan, std::size_t n, FftDirection dir) : plan_(plan), n_(n), dir_(dir) {}
  void* plan_;
  std::size_t n_;
  FftDirection dir_;
};

}  // namespace hm
