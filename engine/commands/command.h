#pragma once
// What a command handler gets besides its JSON arguments, and what it answers.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "engine/device/params.h"
#include "engine/util/json_strict.h"

namespace hm {

struct CommandSidechain {
  std::string source;  // "host"
  std::uint8_t mode = 0;
  bool operator==(const CommandSidechain&) const = default;
};

// The instance a command is addressed to. A handler hands changes back by writing into it: a new
// state text in `state`, new parameter values in `params`; the caller applies them only when the
// command answered a JSON value.
struct CommandContext {
  std::string track = "plugin";
  std::string device;
  std::string device_label;
  std::optional<std::string> state;
  std::optional<CommandSidechain> sidechain;
  ParamMap params;
  bool flags[3] = {false, false, false};  // kBypassFlag; the panels' muted look is flag 0
  bool operator==(const CommandContext&) const = default;
};

// The device is bypassed; never so inside the plug-in.
inline constexpr std::size_t kBypassFlag = 1;

class CommandResult {
 public:
  struct NotHandled {
    bool operator==(const NotHandled&) const = default;
  };
  struct Error {
    std::string text;
    bool operator==(const Error&) const = default;
  };

  static CommandResult value(Json v) { return CommandResult(std::move(v)); }
  static CommandResult error(std::string text) { return CommandResult(Error{std::move(text)}); }
  static CommandResult not_handled() { return CommandResult(NotHandled{}); }

  bool is_value() const { return std::holds_alternative<Json>(v_); }
  bool is_error() const { return std::holds_alternative<Error>(v_); }
  bool is_not_handled() const { return std::holds_alternative<NotHandled>(v_); }
  const Json& json() const { return std::get<Json>(v_); }
  const std::string& error_text() const { return std::get<Error>(v_).text; }
  bool operator==(const CommandResult&) const = default;

 private:
  explicit CommandResult(std::variant<Json, Error, NotHandled> v) : v_(std::move(v)) {}
  std::variant<Json, Error, NotHandled> v_;
};

}  // namespace hm
