// Sets the process's code page for a scope and puts the one before it back on every way out,
// a failed assertion included, so no test leaves its code page to the next. Uses rtl/.
#pragma once

#include "rtl/CodePage.h"

namespace testsupport {

class CodePageGuard {
 public:
  explicit CodePageGuard(int codePage) : saved_(rtl::GetACP()) { rtl::SetSystemCodePage(codePage); }
  CodePageGuard(const CodePageGuard&) = delete;
  CodePageGuard& operator=(const CodePageGuard&) = delete;
  ~CodePageGuard() { rtl::SetSystemCodePage(saved_); }
  // Another code page for the rest of the scope; the one saved first still comes back.
  void Set(int codePage) const { rtl::SetSystemCodePage(codePage); }

 private:
  int saved_;
};

}  // namespace testsupport
