// The entry of the terminal front end's own library, which StartTerminalFrontEnd looks up after
// loading it: the one name the library is known by from outside.
#include "vcl/Terminal.h"

extern "C" vcl::FrontEnd* RanvikStartTerminalFrontEnd() {
  return new vcl::TerminalFrontEnd();
}
