// Writing a project file's XML as the IDE writes it: empty elements end with " />". Uses
// pugixml.
#pragma once

#include <string>

#include <pugixml.hpp>

namespace projects {

// The document as text, saved with pugixml's indent and flags, then with " />" for "/>" outside
// comments, CDATA and processing instructions.
std::string SaveProjectXml(const pugi::xml_document& doc, const char* indent, unsigned flags);

}  // namespace projects
