// A shared library that exports no package information.
extern "C" int NotAPackageAnswer() {
  return 42;
}
