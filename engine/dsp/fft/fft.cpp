/*
 * Wraps FFTW plans in objects that own them, for complex and real transforms in single precision
 * and complex ones in double. Each factory checks the size, plans on temporary buffers under one
 * shared lock and hands the plan out through a shared pointer. Execution passes the caller's own
 * buffers to the plan and takes no lock, while destruction takes the planner lock again.
 */
#include "engine/dsp/fft/fft.h"

#include <fftw3.h>

#include <cassert>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace hm {
namespace {

// The FFTW planner (and plan destruction) is not thread-safe; execution is.
std::mutex& planner_lock() {
  // A function-local static is constructed on first use, and the language makes that construction
  // thread-safe, so plans can be requested even during static initialisation.
  static std::mutex m;
  return m;
}

// Estimated plans: instant to make and the same on every run. Measuring costs 30 to 200 ms
// per size when an instance is created and bought no clear speed at the sizes in use.
constexpr unsigned kPlanFlags = FFTW_ESTIMATE;

// std::complex<float> is laid out as two adjacent floats, real part first, which matches
// fftwf_complex, so the cast needs no copy.
fftwf_complex* as_fftw(Complex* p) { return reinterpret_cast<fftwf_complex*>(p); }

fftwf_complex* as_fftw(const Complex* p) {
  // The library takes non-const input pointers but leaves complex-to-complex input unchanged.
  return reinterpret_cast<fftwf_complex*>(const_cast<Complex*>(p));
}

fftw_complex* as_fftw(ComplexD* p) { return reinterpret_cast<fftw_complex*>(p); }

fftw_complex* as_fftw(const ComplexD* p) { return reinterpret_cast<fftw_complex*>(const_cast<ComplexD*>(p)); }

// Buffers must share the planning buffers' alignment (FftBuffer gives it).
[[maybe_unused]] bool aligned(const void* p) {
  // Zero means the address has the alignment FFTW's SIMD code wants. Only asserts call this, hence
  // the maybe_unused for builds that drop them.
  return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(p))) == 0;
}

void check_size(std::size_t n) {
  // The upper bound of 2^30 keeps the factories' casts of n to int from overflowing.
  if (n == 0 || n > (std::size_t{1} << 30)) throw std::invalid_argument("fft size out of range");
}

}  // namespace

bool fft_size_is_smooth(std::size_t n) {
  // Zero has to leave here: 0 % 2 is 0 and 0 / 2 stays 0, so the division loop would never end.
  if (n == 0) return false;
  for (std::size_t p : {2u, 3u, 5u, 7u})
    while (n % p == 0) n /= p;
  // What remains is the product of the larger prime factors: 360 divides down to 1 and passes, 22
  // stops at 11 and fails.
  return n == 1;
}

std::shared_ptr<const FftPlan> FftPlan::complex(std::size_t n, FftDirection dir) {
  check_size(n);
  // Plan on buffers of the same alignment that callers get from FftBuffer.
  FftBuffer<Complex> a(n), b(n);
  const int sign = dir == FftDirection::forward ? FFTW_FORWARD : FFTW_BACKWARD;
  fftwf_plan p;
  {
    // The scope holds the lock for the planner call alone, so buffers are allocated and freed
    // without keeping other threads waiting.
    std::lock_guard<std::mutex> lock(planner_lock());
    p = fftwf_plan_dft_1d(static_cast<int>(n), as_fftw(a.data()), as_fftw(b.data()), sign, kPlanFlags);
  }
  if (!p) throw std::runtime_error("fft plan failed");
  // The constructor is private, so make_shared could not reach it.
  return std::shared_ptr<const FftPlan>(new FftPlan(p, n));
}

FftPlan::~FftPlan() {
  // Dropping the last reference can therefore wait for another thread's planning, so it should not
  // happen on the audio thread.
  std::lock_guard<std::mutex> lock(planner_lock());
  fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
}

void FftPlan::execute(std::span<const Complex> in, std::span<Complex> out) const {
  // Spans may be longer than n_; only the first n_ values are transformed. Size and alignment are
  // checked by this assert alone, so callers must guarantee both in builds without asserts.
  assert(in.size() >= n_ && out.size() >= n_ && aligned(in.data()) && aligned(out.data()));
  fftwf_execute_dft(static_cast<fftwf_plan>(plan_), as_fftw(in.data()), as_fftw(out.data()));
}

void FftPlan::execute_in_place(std::span<Complex> data, std::span<Complex> scratch) const {
  assert(scratch.size() >= n_);
  execute(data, scratch);
  // Copies n_ values, not data.size(), so anything in data past the transform length stays as it
  // was.
  std::memcpy(data.data(), scratch.data(), n_ * sizeof(Complex));
}

void FftPlan::execute(std::span<Complex> data) const {
  // The scratch is local to the call, so several threads can run the same plan at once on
  // different data.
  FftBuffer<Complex> scratch(n_);
  execute_in_place(data, scratch);
}

std::shared_ptr<const RealFftPlan> RealFftPlan::make(std::size_t n, FftDirection dir) {
  check_size(n);
  // The bin count alone cannot tell even from odd lengths: 8 and 9 reals both give 5 bins.
  // Allowing only even n makes the length follow from the bins.
  if (n % 2 != 0) throw std::invalid_argument("real fft size must be even");
  FftBuffer<float> reals(n);
  FftBuffer<Complex> bins(n / 2 + 1);
  fftwf_plan p;
  {
    std::lock_guard<std::mutex> lock(planner_lock());
    // The two directions are different kinds of FFTW plan with different argument types, so the
    // direction is stored and forward and inverse each assert it.
    p = dir == FftDirection::forward
            ? fftwf_plan_dft_r2c_1d(static_cast<int>(n), reals.data(), as_fftw(bins.data()), kPlanFlags)
            : fftwf_plan_dft_c2r_1d(static_cast<int>(n), as_fftw(bins.data()), reals.data(), kPlanFlags);
  }
  if (!p) throw std::runtime_error("fft plan failed");
  return std::shared_ptr<const RealFftPlan>(new RealFftPlan(p, n, dir));
}

RealFftPlan::~RealFftPlan() {
  std::lock_guard<std::mutex> lock(planner_lock());
  fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
}

void RealFftPlan::forward(std::span<const float> in, std::span<Complex> out) const {
  assert(dir_ == FftDirection::forward && in.size() >= n_ && out.size() >= bins() && aligned(in.data()) &&
         aligned(out.data()));
  // The cast only satisfies the library's signature: an out-of-place real-to-complex transform
  // leaves its input unchanged.
  fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan_), const_cast<float*>(in.data()),
                        as_fftw(out.data()));
}

void RealFftPlan::inverse(std::span<Complex> in, std::span<float> out) const {
  assert(dir_ == FftDirection::inverse && in.size() >= bins() && out.size() >= n_ && aligned(in.data()) &&
         aligned(out.data()));
  // No scaling is applied: eight ones go forward to a first bin of 8 and come back as eights. A
  // caller that needs the bins afterwards must copy them first.
  fftwf_execute_dft_c2r(static_cast<fftwf_plan>(plan_), as_fftw(in.data()), out.data());
}

std::shared_ptr<const DoubleFftPlan> DoubleFftPlan::complex(std::size_t n, FftDirection dir) {
  check_size(n);
  FftBuffer<ComplexD> a(n), b(n);
  const int sign = dir == FftDirection::forward ? FFTW_FORWARD : FFTW_BACKWARD;
  fftw_plan p;
  {
    std::lock_guard<std::mutex> lock(planner_lock());
    // Double precision has its own FFTW planner, but sharing the lock keeps a single rule for all
    // plan creation and destruction here.
    p = fftw_plan_dft_1d(static_cast<int>(n), as_fftw(a.data()), as_fftw(b.data()), sign, kPlanFlags);
  }
  if (!p) throw std::runtime_error("fft plan failed");
  return std::shared_ptr<const DoubleFftPlan>(new DoubleFftPlan(p, n));
}

DoubleFftPlan::~DoubleFftPlan() {
  std::lock_guard<std::mutex> lock(planner_lock());
  fftw_destroy_plan(static_cast<fftw_plan>(plan_));
}

void DoubleFftPlan::execute(std::span<const ComplexD> in, std::span<ComplexD> out) const {
  assert(in.size() >= n_ && out.size() >= n_ && aligned(in.data()) && aligned(out.data()));
  fftw_execute_dft(static_cast<fftw_plan>(plan_), as_fftw(in.data()), as_fftw(out.data()));
}

void DoubleFftPlan::execute(std::span<ComplexD> data) const {
  FftBuffer<ComplexD> scratch(n_);
  // Two arguments select the out-of-place overload, so this does not call itself; data must still
  // meet its alignment requirement.
  execute(data, scratch);
  std::memcpy(data.data(), scratch.data(), n_ * sizeof(ComplexD));
}

}  // namespace hm
