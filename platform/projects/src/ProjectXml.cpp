// Writing a project file's XML as the IDE writes it.
#include "projects/ProjectXml.h"

#include <cstddef>
#include <string_view>

namespace projects {

namespace {

class StringWriter : public pugi::xml_writer {
 public:
  std::string out;
  void write(const void* data, std::size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

// The serializer ends empty elements with "/>"; the IDE writes " />". Comments, CDATA and
// processing instructions are left as they are.
std::string SpaceEmptyElementEnds(const std::string& xml) {
  std::string out;
  out.reserve(xml.size() + xml.size() / 32);
  std::size_t i = 0;
  while (i < xml.size()) {
    const char* close = nullptr;
    if (xml.compare(i, 4, "<!--") == 0) {
      close = "-->";
    } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
      close = "]]>";
    } else if (xml.compare(i, 2, "<?") == 0) {
      close = "?>";
    }
    if (close) {
      std::size_t end = xml.find(close, i);
      end = end == std::string::npos ? xml.size() : end + std::string_view(close).size();
      out.append(xml, i, end - i);
      i = end;
      continue;
    }
    if (xml.compare(i, 2, "/>") == 0 && i > 0 && xml[i - 1] != ' ') out += ' ';
    out += xml[i++];
  }
  return out;
}

}  // namespace

std::string SaveProjectXml(const pugi::xml_document& doc, const char* indent, unsigned flags) {
  StringWriter writer;
  doc.save(writer, indent, flags, pugi::encoding_utf8);
  return SpaceEmptyElementEnds(writer.out);
}

}  // namespace projects
