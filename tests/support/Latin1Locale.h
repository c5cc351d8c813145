// A Latin-1 locale with a decimal comma (de_DE.ISO-8859-1), for the tests that show a reader does
// not lean on the C library's locale: there isspace takes the no-break space 0xA0, isalpha takes
// "é", and strtod stops at a '.'. The machine's own when it has one (CI makes it), else one made
// with localedef from the `locales` package's definitions in a folder of this process, found
// through LOCPATH. Uses POSIX and the C library's locale calls only.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>

namespace testsupport {

inline constexpr const char* kLatin1Locale = "de_DE.ISO-8859-1";

// While it lives, every category of the C library's locale is the Latin-1 one; ok() says
// whether it could be had (why() says why not). The locale before it comes back at its end.
class Latin1Locale {
 public:
  Latin1Locale() : saved_(std::setlocale(LC_ALL, nullptr)) {
    if (std::setlocale(LC_ALL, kLatin1Locale)) {
      ok_ = true;
      return;
    }
    char pattern[] = "/tmp/ranvik-locale-XXXXXX";
    if (!::mkdtemp(pattern)) {
      why_ = "cannot make a folder for the locale";
      return;
    }
    folder_ = pattern;
    const std::string made = (folder_ / kLatin1Locale).string();
    const std::string command = "localedef -i de_DE -f ISO-8859-1 '" + made + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      why_ = "localedef could not make " + std::string(kLatin1Locale) +
             " (install the locales package)";
      return;
    }
    // setlocale reads LOCPATH when it loads a locale; once loaded, the locale stays.
    const char* before = ::getenv("LOCPATH");
    const std::string previous = before ? before : "";
    ::setenv("LOCPATH", folder_.c_str(), 1);
    ok_ = std::setlocale(LC_ALL, kLatin1Locale) != nullptr;
    if (before)
      ::setenv("LOCPATH", previous.c_str(), 1);
    else
      ::unsetenv("LOCPATH");
    if (!ok_) why_ = "setlocale refused the locale localedef made";
  }
  ~Latin1Locale() {
    std::setlocale(LC_ALL, saved_.c_str());
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  Latin1Locale(const Latin1Locale&) = delete;
  Latin1Locale& operator=(const Latin1Locale&) = delete;

  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }

 private:
  std::string saved_;
  std::filesystem::path folder_;
  bool ok_ = false;
  std::string why_;
};

}  // namespace testsupport
