// What a decoder or encoder gives back: its value, or a message saying what
// is wrong with the input in words a user can act on ("CEL file cut off: a
// 20 x 10 picture needs 1000 bytes, the file has 900"). The message does not
// name the file; whoever read the bytes knows where they came from and puts
// the name in front.
//
//   formats::Result<Picture> r = formats::cel::decode(bytes);
//   if (!r) report(name + ": " + r.message());
//   else use(r.value());
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace formats {

struct Error {
  std::string message;
};

// The value of a function that has nothing to give back but success.
struct Done {};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when ok().
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }

  // Only when !ok().
  const std::string& message() const { return std::get<1>(v_).message; }

 private:
  std::variant<T, Error> v_;
};

using Status = Result<Done>;

}  // namespace formats
