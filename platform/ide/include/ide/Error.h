// The IDE's own fault a user can cause (a file that is not a project, a package that cannot be
// loaded): the message names the file and the fault. Uses rtl/.
#pragma once

#include "rtl/Exception.h"

namespace ide {

class Error : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

}  // namespace ide
