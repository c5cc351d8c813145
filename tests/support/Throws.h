// "This throws that": runs an action and hands back the exception of the expected type, so a test
// checks its message (and whatever else it carries) without a try/catch of its own. A missing
// exception is a test failure; one of another type goes on up to the test. Uses GoogleTest only.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace testsupport {

// A copy, as an E, of the E that `action` throws; a failure of the test, and nothing, when it
// throws none.
template <class E, class F>
std::optional<E> Thrown(F&& action) {
  try {
    action();
  } catch (const E& e) {
    return e;
  }
  ADD_FAILURE() << "nothing was thrown";
  return std::nullopt;
}

// The message of the E that `action` throws, or "(nothing was thrown)", which no expected message
// equals.
template <class E, class F>
std::string ThrownMessage(F&& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "(nothing was thrown)";
}

}  // namespace testsupport
