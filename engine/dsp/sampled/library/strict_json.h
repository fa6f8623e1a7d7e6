#pragma once
// A pull reader over the bytes of an instrument manifest or a player state, worded and placed the
// way those documents' readers report faults: "missing field `open` at line 3 column 5", records
// also given as arrays of their field values, unsigned fields with their exact limits, no
// byte-order mark. The shared JSON reader builds a tree first and so cannot say where it stopped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hm::sampled {

struct StrictJsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class StrictJson {
 public:
  explicit StrictJson(std::string_view text) : text_(text) {}

  // [any-thread] reads a record: an object of the given keys, or an array of the field values in
  // declaration order. `field(i)` reads the value of field i. `required` lists the required
  // fields' places; the first one left unset fails the read.
  void record(std::string_view struct_name, std::initializer_list<std::string_view> keys,
              std::initializer_list<std::size_t> required,
              const std::function<void(std::size_t)>& field);
  // [any-thread] an array whose every element `element` reads
  void list(const std::function<void()>& element);
  // [any-thread] an object whose every entry `entry(key)` reads; its value is next
  void map(const std::function<void(std::string)>& entry);
  std::string text();
  std::uint64_t unsigned_int(std::uint64_t max, std::string_view expected);
  float f32();
  double f64();
  std::vector<std::string> text_list();
  // low and high of an array of exactly two unsigned 8-bit values
  std::pair<std::uint8_t, std::uint8_t> u8_pair();
  std::pair<std::uint64_t, std::uint64_t> u64_pair();
  // [any-thread] consumes a null and says so; otherwise reads nothing
  bool null();
  // [any-thread] white space only up to the end
  void finish();

  [[noreturn]] void fail(std::string_view message, std::size_t at) const;
  [[noreturn]] void fail_here(std::string_view message) const { fail(message, pos_); }

 private:
  struct Number {
    enum Kind { Unsigned, Negative, Float } kind;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    std::string_view digits;
  };
  void skip_ws();
  int peek();  // -1 at the end
  void expect_value_start();
  std::string string_body();
  Number number();
  void skip_value(int depth);
  [[noreturn]] void invalid_type(std::string_view expected);
  template <class F>
  void pair_of(F&& read_one);

  std::string_view text_;
  std::size_t pos_ = 0;
};

// [any-thread] a JSON string literal with quotes, backslashes and control characters escaped
void append_json_string(std::string& out, std::string_view text);

}  // namespace hm::sampled
