// Reference-counted interfaces: GUIDs, IInterface, the one smart pointer IPtr, the query
// helpers, sets of enumerations, and the reference-counted base class the IDE's objects use.
// Uses only the standard library.
#pragma once

#include <array>
#include <compare>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "rtl/Exception.h"

namespace rtl {

// 8-bit text in the system's ANSI code page (see CodePage.h). Bytes, never UTF-8 unless the
// code page says so.
using AnsiString = std::string;

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::array<std::uint8_t, 8> D4{};

  // Parses "{B75C0CE0-EEA6-11D1-9504-00608CCBF153}" (braces required, hex in either case).
  // Throws EConvertError when the text is not of that form; at compile time that is an error.
  static constexpr TGUID Parse(std::string_view text) {
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
      throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
    std::size_t pos = 1;
    auto hex = [&](int digits) {
      std::uint64_t v = 0;
      for (int i = 0; i < digits; ++i, ++pos) {
        if (text[pos] == '-') ++pos;
        const char c = text[pos];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
        v = v * 16 + static_cast<std::uint64_t>(d);
      }
      return v;
    };
    TGUID g;
    g.D1 = static_cast<std::uint32_t>(hex(8));
    g.D2 = static_cast<std::uint16_t>(hex(4));
    g.D3 = static_cast<std::uint16_t>(hex(4));
    for (auto& b : g.D4) b = static_cast<std::uint8_t>(hex(2));
    return g;
  }
  // The upper-case braced form.
  std::string ToString() const;

  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
};

// An interface: IInterface and everything derived from it. Each carries its identifier as
// `static constexpr TGUID IID`. Interfaces have no virtual destructor, so their tables hold
// exactly the operations they declare, in declaration order.
struct IInterface {
  static constexpr TGUID IID = TGUID::Parse("{00000000-0000-0000-C000-000000000046}");
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual std::int32_t _AddRef() = 0;
  virtual std::int32_t _Release() = 0;

 protected:
  ~IInterface() = default;
};

namespace detail {
// An interface that forgets its identifier inherits its base's, and a query for it would answer
// for the base.
template <class T>
constexpr bool HasOwnIdentifier() {
  if constexpr (std::is_same_v<T, IInterface>) {
    return true;
  } else if constexpr (requires { typename T::Base; }) {
    return !(T::IID == T::Base::IID);
  } else {
    return !(T::IID == IInterface::IID);
  }
}
}  // namespace detail

// An interface type: abstract, reached from IInterface along one path, with an identifier of
// its own. Objects that implement interfaces are not interfaces: they are held through one of
// theirs, so a query on a held pointer always starts from a table of the platform's layout.
template <class T>
concept Interface =
    std::is_class_v<T> && std::is_abstract_v<T> && std::derived_from<T, IInterface> && requires {
  { T::IID } -> std::convertible_to<TGUID>;
} && detail::HasOwnIdentifier<T>();

// Holds one reference to an interface and releases it on every path.
template <Interface T>
class IPtr {
 public:
  IPtr() = default;
  IPtr(std::nullptr_t) {}
  // Takes a new reference (AddRef).
  explicit IPtr(T* p) : p_(p) {
    if (p_) p_->_AddRef();
  }
  // Takes over a reference the caller already owns (no AddRef).
  static IPtr Adopt(T* p) {
    IPtr r;
    r.p_ = p;
    return r;
  }
  IPtr(const IPtr& o) : IPtr(o.p_) {}
  IPtr(IPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <Interface U>
  requires std::derived_from<U, T> IPtr(const IPtr<U>& o) : IPtr(static_cast<T*>(o.get())) {}
  template <Interface U>
  requires std::derived_from<U, T> IPtr(IPtr<U>&& o)
  noexcept : p_(o.release()) {}
  IPtr& operator=(IPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~IPtr() { reset(); }

  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->_Release();
  }
  // Gives up the reference without releasing it.
  T* release() { return std::exchange(p_, nullptr); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const IPtr& a, const IPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const IPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// Query that returns an empty pointer when the object lacks the interface.
template <Interface U, Interface T>
IPtr<U> Query(const IPtr<T>& from) {
  void* out = nullptr;
  if (!from || from->QueryInterface(U::IID, &out) != S_OK) return {};
  return IPtr<U>::Adopt(static_cast<U*>(out));
}
template <Interface U, Interface T>
IPtr<U> Query(T* from) {
  return Query<U>(IPtr<T>(from));
}

// Query that reports success as a flag, like the platform's Supports.
template <Interface U, Interface T>
bool Supports(const IPtr<T>& from, IPtr<U>& out) {
  out = Query<U>(from);
  return static_cast<bool>(out);
}
template <Interface U, Interface T>
bool Supports(const IPtr<T>& from) {
  return static_cast<bool>(Query<U>(from));
}

// Query that throws EIntfCastError ("Interface not supported") when it fails.
class EIntfCastError : public Exception {
 public:
  using Exception::Exception;
};
template <Interface U, Interface T>
IPtr<U> QueryOrThrow(const IPtr<T>& from) {
  IPtr<U> out = Query<U>(from);
  if (!out) throw EIntfCastError("Interface not supported");
  return out;
}

// A set of enumeration values (the platform's `set of`), for enums whose values are < 64.
template <class E>
class Set {
 public:
  constexpr Set() = default;
  constexpr Set(std::initializer_list<E> items) {
    for (E e : items) bits_ |= bit(e);
  }
  constexpr bool Contains(E e) const { return (bits_ & bit(e)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr Set& Include(E e) {
    bits_ |= bit(e);
    return *this;
  }
  constexpr Set& Exclude(E e) {
    bits_ &= ~bit(e);
    return *this;
  }
  constexpr std::uint64_t Bits() const { return bits_; }
  friend constexpr bool operator==(Set, Set) = default;

 private:
  static constexpr std::uint64_t bit(E e) { return std::uint64_t{1} << static_cast<unsigned>(e); }
  std::uint64_t bits_ = 0;
};

namespace detail {
// Walks an interface chain (each interface names the one it extends as `Base`) to see whether
// iid is one of its identifiers. Every chain ends in IInterface, named or not.
template <class I>
constexpr bool ChainHas(const TGUID& iid) {
  if (I::IID == iid) return true;
  if constexpr (requires { typename I::Base; }) {
    return ChainHas<typename I::Base>(iid);
  } else {
    return IInterface::IID == iid;
  }
}
// Counts every live TInterfacedObject, for tests that prove everything was released.
std::int64_t& LiveInterfacedObjects();
}  // namespace detail

// Reference-counted base for objects that implement one or more interface chains. Each chain's
// most derived interface is listed; a query for any interface of a chain gives that chain's
// pointer, so a chain has one table of operations. The object deletes itself when its count
// reaches zero; it starts at zero, so the first IPtr takes the first reference.
template <Interface... Chains>
class TInterfacedObject : public Chains... {
 public:
  // The interface MakeInterfaced hands the new object out as: the first chain's.
  using FirstInterface = std::tuple_element_t<0, std::tuple<Chains...>>;
  TInterfacedObject() { ++detail::LiveInterfacedObjects(); }
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;
  virtual ~TInterfacedObject() { --detail::LiveInterfacedObjects(); }

  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (!obj) return E_POINTER;
    *obj = nullptr;
    (void)((detail::ChainHas<Chains>(iid) && (*obj = static_cast<Chains*>(this), true)) || ...);
    if (!*obj) return E_NOINTERFACE;
    _AddRef();
    return S_OK;
  }
  std::int32_t _AddRef() override { return ++refCount_; }
  std::int32_t _Release() override {
    const std::int32_t left = --refCount_;
    if (left == 0) delete this;
    return left;
  }
  std::int32_t RefCount() const { return refCount_; }

 private:
  std::int32_t refCount_ = 0;
};

// Makes a new object and takes its first reference, held through its first chain.
template <class Obj, class... Args>
requires Interface<typename Obj::FirstInterface> IPtr<typename Obj::FirstInterface> MakeInterfaced(
    Args&&... args) {
  return IPtr<typename Obj::FirstInterface>(new Obj(std::forward<Args>(args)...));
}

}  // namespace rtl
