// Component library basics: TObject, components with owners and names, string lists, events
// and shift states. Uses rtl/.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/SysUtils.h"
#include "rtl/System.h"

namespace vcl {

using rtl::AnsiString;

class TObject {
 public:
  virtual ~TObject() = default;
  // The class name ("TMemo"), as form descriptions name it.
  virtual AnsiString ClassName() const { return "TObject"; }
};

enum TShiftStateItem { ssShift, ssAlt, ssCtrl };
using TShiftState = rtl::Set<TShiftStateItem>;

using TNotifyEvent = std::function<void(TObject* sender)>;

// Counts live components, for tests that prove forms and their controls were freed.
std::int64_t LiveComponents();

// A component owns the components created with it as owner and frees them when it goes.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  AnsiString ClassName() const override { return "TComponent"; }

  TComponent* Owner() const { return owner_; }
  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& name);
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(index); }
  // Case-insensitive, as the platform does; nullptr when absent.
  TComponent* FindComponent(std::string_view name) const;

 private:
  TComponent* owner_ = nullptr;
  AnsiString name_;
  std::vector<TComponent*> components_;
};

// Lines of text.
class TStrings : public TObject {
 public:
  virtual int Count() const = 0;
  virtual AnsiString Get(int index) const = 0;
  virtual void Put(int index, const AnsiString& s) = 0;
  virtual void Insert(int index, const AnsiString& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  void Add(const AnsiString& s) { Insert(Count(), s); }
  AnsiString operator[](int index) const { return Get(index); }
  // Every line followed by CR LF.
  virtual AnsiString Text() const;
  // Splits at CR LF, lone CR or lone LF; a final line break adds no empty line.
  virtual void SetText(std::string_view text);
  void Assign(const std::vector<AnsiString>& lines);
};

class TStringList : public TStrings {
 public:
  AnsiString ClassName() const override { return "TStringList"; }
  int Count() const override { return static_cast<int>(lines_.size()); }
  AnsiString Get(int index) const override { return lines_.at(index); }
  void Put(int index, const AnsiString& s) override { lines_.at(index) = s; }
  void Insert(int index, const AnsiString& s) override;
  void Delete(int index) override;
  void Clear() override { lines_.clear(); }

 private:
  std::vector<AnsiString> lines_;
};

}  // namespace vcl
