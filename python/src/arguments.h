// Arguments checked as the kit states its ranges, so that a value the
// library would mask or wrap (colour 300 drawing colour 44, a count of
// 40,000 stored as 32,767) is a ValueError in the kit's words, and a wrong
// kind of argument a TypeError saying what is wanted, never pybind11's
// "incompatible function arguments" or its cast errors.
//
//   Ranged<"a colour", 0, 255, std::int16_t>   an int argument, range-checked
//   instance_arg<Picture>(obj, "picture", "a Picture")   a bound class, or TypeError
//
// The casters throw their exception rather than report a failed match, so
// that a call gets these words instead of pybind11's list of signatures. In
// the first pass over an overloaded function's overloads (no conversions) a
// wrong kind is only reported as no match, so that another overload taking
// that kind is still tried.
#pragma once

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <type_traits>

namespace rasterkit_py {

// A string as a template argument: what a Ranged value is called in messages.
template <std::size_t N>
struct Noun {
  char text[N];
  constexpr Noun(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit on purpose
};

// An int of `low` to `high`, handed to the library as T.
template <Noun noun, long long low, long long high, typename T>
struct Ranged {
  T value{};
  operator T() const { return value; }  // NOLINT: passes as the library's own type
};

// The name of an object's type, as Python's own messages give it.
std::string type_name(pybind11::handle object);

// An int for a Ranged argument: ValueError outside [low, high], TypeError for
// anything that is not an int (a float, a str, None).
long long ranged_int(pybind11::handle object, const char* noun, long long low, long long high);
// Whether ranged_int takes the object's kind: an int (numpy's too), not a bool.
bool is_int(pybind11::handle object);
// A str or an os.PathLike (python/src/sources.h).
bool is_path(pybind11::handle object);

[[noreturn]] void wrong_kind(const char* what, const char* wanted, pybind11::handle got);

// The C++ object of a bound class, or the TypeError "picture must be a
// Picture, not NoneType".
template <typename T>
T& instance_arg(pybind11::handle object, const char* what, const char* wanted) {
  if (!pybind11::isinstance<T>(object)) wrong_kind(what, wanted, object);
  return object.cast<T&>();
}

// An argument of a bound class, refused with instance_arg's TypeError
// rather than pybind11's list of signatures: InstanceArg<const Picture,
// "picture", "a Picture"> passes as a const Picture&.
template <typename T, Noun what, Noun wanted>
struct InstanceArg {
  T* object = nullptr;
  operator T&() const { return *object; }  // NOLINT: passes as the object itself
};

// A file name: a str or an os.PathLike, never bytes (which are a file's
// contents wherever the module takes a file), else the TypeError saying so.
struct PathArg : std::filesystem::path {};
std::filesystem::path path_arg(pybind11::handle object);

// A list of SPRITE for the library's set routines, which fill or hand over
// its sprites in place: a tuple or another sequence is refused, not copied.
struct SpriteListArg {
  pybind11::list list;
  operator const pybind11::list&() const { return list; }  // NOLINT: passes as the list
};

// The colours and levels of the kit.
using Colour = Ranged<"a colour", 0, 255, std::int16_t>;
using Register = Ranged<"a DAC register", 0, 255, std::int16_t>;
using Level = Ranged<"a level", 0, 63, std::int16_t>;
using Coordinate = Ranged<"a coordinate", -32768, 32767, std::int16_t>;
using SizeWord = Ranged<"WxH", 0, 65535, std::uint16_t>;
using SegmentWord = Ranged<"a segment or offset", 0, 65535, std::uint16_t>;
using SpriteWidth = Ranged<"the width of a sprite", 0, 255, std::uint8_t>;
using SpriteHeight = Ranged<"the height of a sprite", 0, 255, std::uint8_t>;

class Picture;
using PictureArg = InstanceArg<const Picture, "picture", "a Picture">;

}  // namespace rasterkit_py

namespace pybind11::detail {

template <rasterkit_py::Noun noun, long long low, long long high, typename T>
struct type_caster<rasterkit_py::Ranged<noun, low, high, T>> {
  using Value = rasterkit_py::Ranged<noun, low, high, T>;
  PYBIND11_TYPE_CASTER(Value, const_name("int"));

  bool load(handle src, bool convert) {
    if (!convert && !rasterkit_py::is_int(src)) return false;
    value.value = static_cast<T>(rasterkit_py::ranged_int(src, noun.text, low, high));
    return true;
  }
  static handle cast(const Value& v, return_value_policy, handle) {
    return PyLong_FromLongLong(static_cast<long long>(v.value));
  }
};

template <typename T, rasterkit_py::Noun what, rasterkit_py::Noun wanted>
struct type_caster<rasterkit_py::InstanceArg<T, what, wanted>> {
  using Value = rasterkit_py::InstanceArg<T, what, wanted>;
  PYBIND11_TYPE_CASTER(Value, make_caster<std::remove_const_t<T>>::name);

  bool load(handle src, bool convert) {
    if (!convert && !isinstance<std::remove_const_t<T>>(src)) return false;
    value.object = &rasterkit_py::instance_arg<std::remove_const_t<T>>(src, what.text, wanted.text);
    return true;
  }
};

template <>
struct type_caster<rasterkit_py::PathArg> {
  PYBIND11_TYPE_CASTER(rasterkit_py::PathArg, const_name("os.PathLike | str"));
  bool load(handle src, bool convert) {
    if (!convert && !rasterkit_py::is_path(src)) return false;
    static_cast<std::filesystem::path&>(value) = rasterkit_py::path_arg(src);
    return true;
  }
};

template <>
struct type_caster<rasterkit_py::SpriteListArg> {
  PYBIND11_TYPE_CASTER(rasterkit_py::SpriteListArg, const_name("list[SPRITE]"));
  bool load(handle src, bool convert) {
    if (!convert && !PyList_Check(src.ptr())) return false;
    if (!PyList_Check(src.ptr())) rasterkit_py::wrong_kind("sprites", "a list of SPRITE", src);
    value.list = reinterpret_borrow<list>(src);
    return true;
  }
};

}  // namespace pybind11::detail
