// Sets the process's code page for one test and puts the previous one back afterwards.
#pragma once

#include "rtl/CodePage.h"

class CodePageGuard {
 public:
  explicit CodePageGuard(int codePage) : saved_(rtl::GetACP()) { rtl::SetSystemCodePage(codePage); }
  CodePageGuard(const CodePageGuard&) = delete;
  CodePageGuard& operator=(const CodePageGuard&) = delete;
  ~CodePageGuard() { rtl::SetSystemCodePage(saved_); }

 private:
  int saved_;
};
