// A resource type or name as the .res format holds it: an ordinal or a UTF-16 name. Uses the
// standard library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace res {

// A resource type or name: an ordinal (0xFFFF + WORD on disk) or a UTF-16 name.
class ResId {
 public:
  ResId() = default;
  static ResId Ordinal(std::uint16_t id) { return ResId(id); }
  static ResId FromName(std::u16string name) { return ResId(std::move(name)); }
  // From ASCII text, for names written in code ("MANIFEST", "TFRMMANIFESTFORM").
  static ResId FromAscii(std::string_view name);

  bool IsOrdinal() const { return std::holds_alternative<std::uint16_t>(v_); }
  std::uint16_t ordinal() const;       // throws std::logic_error on a name
  const std::u16string& name() const;  // throws std::logic_error on an ordinal
  // "24", or the name in UTF-8 between double quotes: "\"TFRMMANIFESTFORM\"".
  std::string ToString() const;

  // Ordinals compare by value; names compare case-insensitively in ASCII, as Windows does.
  bool Matches(const ResId& other) const;
  // Exact equality (names case-sensitive).
  friend bool operator==(const ResId&, const ResId&) = default;

 private:
  explicit ResId(std::uint16_t id) : v_(id) {}
  explicit ResId(std::u16string n) : v_(std::move(n)) {}
  std::variant<std::uint16_t, std::u16string> v_{std::uint16_t{0}};
};

}  // namespace res
