#include "ProjectText.h"

namespace bench {

std::string UnitReferences(int count, const std::string& folder) {
  std::string xml;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    xml += "    <DCCReference Include=\"" + folder + "uUnit" + n +
           ".pas\">\n"
           "      <Form>frmUnit" +
           n +
           "</Form>\n"
           "    </DCCReference>\n";
  }
  return xml;
}

}  // namespace bench
