/*
 * Checks interface pointers, queries and GUID text. The reference tests pass objects through IPtr
 * and the query helpers and compare running totals after the steps, so an extra or missing _AddRef
 * or _Release shows up close to its cause. One hand-written object records each count change
 * outside itself, which keeps the totals readable after it is deleted. A second object, built on
 * rtl::TInterfacedObject, checks pointer identity across two interface chains. Static assertions
 * check which types IPtr accepts.
 */
#include "rtl/System.h"
#include "support/Throws.h"

#include <gtest/gtest.h>

namespace {

using rtl::IInterface;
using rtl::IPtr;
using rtl::TGUID;

// An interface whose only implementation counts every _AddRef and _Release it receives.
struct ICounted : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{6A1C0F00-0000-4000-8000-000000000001}");
  virtual int Value() = 0;
};
struct IOther : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{6A1C0F00-0000-4000-8000-000000000002}");
};

// Must outlive the Counting object that refers to it. When all references are settled, addRefs
// equals releases and deleted is 1.
struct Counts {
  int addRefs = 0, releases = 0, deleted = 0;
};

class Counting final : public ICounted {
 public:
  explicit Counting(Counts& c) : c_(c) {}
  // The result is cleared before the identifier is checked, so a refusal leaves null. A success
  // carries one reference, which the caller has to release.
  rtl::HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    *obj = nullptr;
    if (iid != ICounted::IID && iid != IInterface::IID) return rtl::E_NOINTERFACE;
    *obj = static_cast<ICounted*>(this);
    _AddRef();
    return rtl::S_OK;
  }
  std::int32_t _AddRef() override {
    ++c_.addRefs;
    return ++refs_;
  }
  std::int32_t _Release() override {
    ++c_.releases;
    // The remaining count goes into a local because refs_ may not be read after the object deletes
    // itself. For the same reason the deletion is recorded before the delete.
    const int left = --refs_;
    if (left == 0) {
      ++c_.deleted;
      delete this;
    }
    return left;
  }
  int Value() override { return 7; }

 private:
  // Private, so outside code can neither delete the object nor put it on the stack; its life ends
  // in _Release.
  ~Counting() = default;
  Counts& c_;
  // Starts at zero: a new object belongs to nobody until a holder or an explicit _AddRef takes the
  // first reference.
  int refs_ = 0;
};

TEST(IPtrTest, CopyMoveAndResetBalanceEveryReference) {
  Counts c;
  {
    IPtr<ICounted> a(new Counting(c));
    EXPECT_EQ(c.addRefs, 1);
    IPtr<ICounted> b = a;  // copy: one more
    EXPECT_EQ(c.addRefs, 2);
    IPtr<ICounted> m = std::move(b);  // move: none
    EXPECT_EQ(c.addRefs, 2);
    EXPECT_FALSE(b);
    b = m;  // copy assignment
    EXPECT_EQ(c.addRefs, 3);
    // a, b and m hold one reference each here. m drops its own and takes b's without an _AddRef,
    // so addRefs stays at 3, releases becomes 1, and a and m are left.
    m = std::move(b);  // move assignment onto a holder: releases what m held
    EXPECT_EQ(c.releases, 1);
    m.reset();
    EXPECT_EQ(c.releases, 2);
    m.reset();  // already empty: nothing
    EXPECT_EQ(c.releases, 2);
    EXPECT_EQ(c.deleted, 0);
    EXPECT_EQ(a->Value(), 7);
  }
  EXPECT_EQ(c.addRefs, 3);
  EXPECT_EQ(c.releases, 3);
  EXPECT_EQ(c.deleted, 1);
}

TEST(IPtrTest, AdoptTakesOverAndReleaseGivesUp) {
  Counts c;
  auto* raw = new Counting(c);
  // Adopt adds no reference, so the one it takes over must exist beforehand.
  raw->_AddRef();
  {
    IPtr<ICounted> p = IPtr<ICounted>::Adopt(raw);
    EXPECT_EQ(c.addRefs, 1);
    // After release() the pointer is empty and its destructor does nothing. The reference now
    // belongs to the caller, who gives it back by hand below.
    ICounted* given = p.release();
    EXPECT_EQ(given, raw);
    EXPECT_FALSE(p);
  }
  EXPECT_EQ(c.releases, 0);
  raw->_Release();
  EXPECT_EQ(c.deleted, 1);
}

TEST(IPtrTest, QueriesCountOneReferencePerSuccessAndNoneOnFailure) {
  Counts c;
  {
    IPtr<ICounted> p(new Counting(c));
    {
      IPtr<IInterface> base = rtl::Query<IInterface>(p);
      ASSERT_TRUE(base);
      EXPECT_EQ(c.addRefs, 2);
    }
    EXPECT_EQ(c.releases, 1);

    EXPECT_FALSE(rtl::Query<IOther>(p));
    EXPECT_EQ(c.addRefs, 2);
    EXPECT_EQ(c.releases, 1);

    IPtr<ICounted> out;
    // The out form keeps its reference in out, whereas the form without one returns only the
    // answer and must leave the count as it was.
    EXPECT_TRUE(rtl::Supports(p, out));
    EXPECT_EQ(c.addRefs, 3);
    IPtr<IOther> none;
    EXPECT_FALSE(rtl::Supports(p, none));
    EXPECT_FALSE(rtl::Supports<IOther>(p));
    EXPECT_TRUE(rtl::Supports<ICounted>(p));  // takes one and gives it back at once
    EXPECT_EQ(c.addRefs, 4);
    EXPECT_EQ(c.releases, 2);
    out.reset();

    EXPECT_THROW(rtl::QueryOrThrow<IOther>(p), rtl::EIntfCastError);
    if (const auto e =
            testsupport::Thrown<rtl::EIntfCastError>([&] { rtl::QueryOrThrow<IOther>(p); })) {
      EXPECT_EQ(e->Message(), "Interface not supported");
    }
    // The temporary pointer lives until the end of the full expression, so the object is still
    // held while Value runs.
    EXPECT_EQ(rtl::QueryOrThrow<ICounted>(p)->Value(), 7);

    // A raw pointer is held for the query's duration only.
    EXPECT_TRUE(rtl::Query<IInterface>(p.get()));
    EXPECT_FALSE(rtl::Query<IOther>(p.get()));
    EXPECT_EQ(c.deleted, 0);
  }
  // Exact totals are not tracked after the throwing queries; this balance shows that they leaked
  // nothing either.
  EXPECT_EQ(c.addRefs, c.releases);
  EXPECT_EQ(c.deleted, 1);
  EXPECT_FALSE(rtl::Query<IInterface>(IPtr<ICounted>()));
}

// A chain of three interfaces, each extending the previous.
struct IFirst : IInterface {
  static constexpr TGUID IID = TGUID::Parse("{6A1C0F00-0000-4000-8000-000000000011}");
  virtual int One() = 0;
};
struct ISecond : IFirst {
  using Base = IFirst;
  static constexpr TGUID IID = TGUID::Parse("{6A1C0F00-0000-4000-8000-000000000012}");
  virtual int Two() = 0;
};
struct IThird : ISecond {
  using Base = ISecond;
  static constexpr TGUID IID = TGUID::Parse("{6A1C0F00-0000-4000-8000-000000000013}");
  virtual int Three() = 0;
};

// Names only the last interface of the chain, yet queries for IFirst and ISecond must succeed too.
// IOther is a separate base with its own address inside the object.
class Chained : public rtl::TInterfacedObject<IThird, IOther> {
 public:
  int One() override { return 1; }
  int Two() override { return 2; }
  int Three() override { return 3; }
};

TEST(TInterfacedObjectTest, EveryInterfaceOfAChainGivesTheSamePointer) {
  // Compared with a starting value instead of zero, so objects alive elsewhere in the process do
  // not disturb the test.
  const std::int64_t liveBefore = rtl::detail::LiveInterfacedObjects();
  {
    IPtr<IThird> held = rtl::MakeInterfaced<Chained>();
    Chained* obj = static_cast<Chained*>(held.get());
    // MakeInterfaced returns an object that is already held once.
    EXPECT_EQ(obj->RefCount(), 1);
    EXPECT_EQ(rtl::detail::LiveInterfacedObjects(), liveBefore + 1);
    IPtr<IThird> third = rtl::Query<IThird>(held);
    IPtr<ISecond> second = rtl::Query<ISecond>(third);
    IPtr<IFirst> first = rtl::Query<IFirst>(third);
    IPtr<IInterface> unknown = rtl::Query<IInterface>(third);
    ASSERT_TRUE(third && second && first && unknown);
    // Addresses are compared as void pointers, because comparing typed pointers would let the
    // compiler adjust them to a common base first.
    const void* chain = static_cast<IThird*>(obj);
    EXPECT_EQ(static_cast<const void*>(second.get()), chain);
    EXPECT_EQ(static_cast<const void*>(first.get()), chain);
    EXPECT_EQ(static_cast<const void*>(unknown.get()), chain);
    EXPECT_EQ(first->One() + second->Two() + third->Three(), 6);

    IPtr<IOther> other = rtl::Query<IOther>(first);
    ASSERT_TRUE(other);
    EXPECT_NE(static_cast<const void*>(other.get()), chain);
    EXPECT_FALSE(rtl::Query<ICounted>(first));
    // The six are held, third, second, first, unknown and other; the failed query for ICounted
    // added none.
    EXPECT_EQ(obj->RefCount(), 6);

    // Starts as a non-null value, so the null found afterwards proves that the failing call wrote
    // it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(obj->QueryInterface(ICounted::IID, &out), rtl::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // IFirst is supported, so it is the missing out pointer alone that causes this error.
    EXPECT_EQ(obj->QueryInterface(IFirst::IID, nullptr), rtl::E_POINTER);
  }
  EXPECT_EQ(rtl::detail::LiveInterfacedObjects(), liveBefore);
}

// The pointer holds interfaces only: a type that is not one is refused when it is named.
template <class T>
concept Holdable = requires {
  typename IPtr<T>;
};
// Holdable turns false only if IPtr rejects the type through a constraint on its template. An
// error inside the class body would not be caught by the concept.
static_assert(Holdable<IInterface> && Holdable<ICounted> && Holdable<IThird>);
static_assert(!Holdable<int> && !Holdable<Counts>, "not derived from IInterface");
static_assert(!Holdable<Counting>, "an implementation, not an interface");
static_assert(!Holdable<Chained>, "an object of two chains");
// INoIdentifier::IID still compiles, because it finds the one inherited from IInterface. Merely
// looking the name up would therefore accept this type.
struct INoIdentifier : IInterface {};
static_assert(!Holdable<INoIdentifier>, "no identifier of its own");

TEST(TGUIDTest, ParseAndPrintRoundTrip) {
  const std::string text = "{B75C0CE0-EEA6-11D1-9504-00608CCBF153}";
  const TGUID g = TGUID::Parse(text);
  // The first three groups are read as whole numbers. The last two fill D4 byte by byte in written
  // order, from 0x95 to 0x53.
  EXPECT_EQ(g.D1, 0xB75C0CE0u);
  EXPECT_EQ(g.D2, 0xEEA6);
  EXPECT_EQ(g.D3, 0x11D1);
  EXPECT_EQ(g.D4[0], 0x95);
  EXPECT_EQ(g.D4[7], 0x53);
  EXPECT_EQ(g.ToString(), text);
  EXPECT_EQ(TGUID::Parse("{b75c0ce0-eea6-11d1-9504-00608ccbf153}"), g);
  EXPECT_EQ(TGUID{}.ToString(), "{00000000-0000-0000-0000-000000000000}");
  // Each of the first four groups begins with a zero, which printing must keep.
  EXPECT_EQ(TGUID::Parse(TGUID::Parse("{0001E0FF-00AB-0C00-0D0E-F00000000001}").ToString()),
            TGUID::Parse("{0001E0FF-00AB-0C00-0D0E-F00000000001}"));
}

TEST(TGUIDTest, BadFormsAreRefused) {
  // A valid text has 38 characters. The first four rows have another length; the others have
  // exactly 38, so only a check of each position can refuse them. In the last row a dash stands at
  // index 4, where a digit belongs.
  for (const char* bad : {
           "",
           "B75C0CE0-EEA6-11D1-9504-00608CCBF153",     // no braces
           "{B75C0CE0-EEA6-11D1-9504-00608CCBF153",    // no closing brace
           "{B75C0CE0-EEA6-11D1-9504-00608CCBF1530}",  // too long
           "{B75C0CE0EEA6-11D1-9504-00608CCBF153-}",   // dash misplaced
           "{B75C0CE0-EEA6-11D1-9504-00608CCBF15G}",   // not hex
           "{B75C0CE0-EEA6-11D1-9504 00608CCBF153}",   // space for a dash
           "{ 75C0CE0-EEA6-11D1-9504-00608CCBF153}",
           "{B75-C0E0-EEA6-11D1-9504-00608CCBF153}",  // an extra dash among the digits   // space
                                                      // for a digit
       }) {
    SCOPED_TRACE(bad);
    if (const auto e = testsupport::Thrown<rtl::EConvertError>([&] { TGUID::Parse(bad); })) {
      // The message quotes the input unchanged, so the empty text appears as two adjacent quotes.
      EXPECT_EQ(e->Message(), "'" + std::string(bad) + "' is not a valid GUID value");
    }
  }
}

}  // namespace
