#pragma once
// Single-precision FFTs of one size, shared by every module that transforms audio.
// Plans are made on the main thread (one process-wide planner lock, since hosts create
// instances from several threads); executing a plan is lock-free and may run on the audio
// thread, on buffers from `FftBuffer` (the alignment the plan was made for). Every plan is
// out of place: the library's in-place algorithms allocate a buffer on each call, so an
// in-place transform goes through a scratch buffer the caller owns instead. Execution is
// allocation-free for sizes whose prime factors are all 2, 3, 5 or 7 (`fft_size_is_smooth`);
// the library allocates inside the call for sizes with larger factors.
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

// [any-thread] whether n > 0 has no prime factor above 7.
bool fft_size_is_smooth(std::size_t n);

// An unnormalised complex transform of length n: forward uses exp(-2πi jk/n), inverse
// exp(+2πi jk/n), so forward then inverse scales by n.
class FftPlan {
 public:
  // [main-thread]
  static std::shared_ptr<const FftPlan> complex(std::size_t n, FftDirection dir);
  ~FftPlan();
  FftPlan(const FftPlan&) = delete;
  FftPlan& operator=(const FftPlan&) = delete;

  std::size_t size() const { return n_; }

  // [audio-thread, no alloc] size() values from `in` to `out`; the two do not overlap and
  // `in` is left as it was.
  void execute(std::span<const Complex> in, std::span<Complex> out) const;
  // [audio-thread, no alloc] in place, through `scratch` (size() values, overwritten).
  void execute_in_place(std::span<Complex> data, std::span<Complex> scratch) const;
  // [any-thread] in place through a scratch buffer of its own: allocates, so offline work only.
  void execute(std::span<Complex> data) const;

 private:
  FftPlan(void* plan, std::size_t n) : plan_(plan), n_(n) {}
  void* plan_;
  std::size_t n_;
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

using ComplexD = std::complex<double>;

// The same unnormalised complex transform in double precision, for responses built off the
// audio thread where single precision would show (a cepstrum folds log magnitudes down to
// -80 dB). Planned under the same lock as the single-precision plans.
class DoubleFftPlan {
 public:
  // [main-thread]
  static std::shared_ptr<const DoubleFftPlan> complex(std::size_t n, FftDirection dir);
  ~DoubleFftPlan();
  DoubleFftPlan(const DoubleFftPlan&) = delete;
  DoubleFftPlan& operator=(const DoubleFftPlan&) = delete;

  std::size_t size() const { return n_; }

  // [any-thread, no alloc] size() values from `in` to `out` (FftBuffer storage, not overlapping).
  void execute(std::span<const ComplexD> in, std::span<ComplexD> out) const;
  // [any-thread] in place through a scratch buffer of its own: allocates, so offline work only.
  void execute(std::span<ComplexD> data) const;

 private:
  DoubleFftPlan(void* plan, std::size_t n) : plan_(plan), n_(n) {}
  void* plan_;
  std::size_t n_;
};

}  // namespace hm
