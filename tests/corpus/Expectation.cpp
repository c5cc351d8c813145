/*
 * Reads an entry's expect file into an Expectation and checks a program run against it.
 * ReadExpectation throws on the first line it cannot use, so a mistyped file never passes as a
 * weaker expectation. Compare does not throw for a mismatch: it first gathers the opened projects
 * from the log, then adds one readable fault for each difference, and an empty result means the
 * run matched.
 */
#include "corpus/Expectation.h"

#include <fstream>
#include <map>
#include <stdexcept>

namespace corpus {
namespace {

// A text shorter than the prefix compares unequal, so no length check is needed first.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Windows paths name the same file whatever the casing of their ASCII letters.
std::string Folded(std::string path) {
  for (char& c : path)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return path;
}

constexpr const char* kOpened = "Opened project ";
constexpr const char* kOpenedGroup = "Opened project group ";
constexpr const char* kTarget = " (target ";

}  // namespace

Expectation ReadExpectation(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  Expectation e;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto space = line.find(' ');
    const std::string key = line.substr(0, space);
    // Without a space, the key is the whole line and the text stays empty, which the check below
    // rejects for every keyword.
    const std::string text = space == std::string::npos ? "" : line.substr(space + 1);
    auto fail = [&](const std::string& why) {
      throw std::runtime_error(file.string() + ":" + std::to_string(number) + ": " + why + ": " +
                               line);
    };
    if (text.empty()) fail("a keyword without its text");
    if (key == "kind") {
      e.kind = text;
    } else if (key == "open") {
      e.open.push_back(text);
    } else if (key == "option") {
      e.options.push_back(text);
    } else if (key == "group") {
      e.group = text;
    } else if (key == "project") {
      // The first bar splits the line: "A.dproj | A.exe" gives bar 7, so the target starts at 10,
      // past the three characters of the separator.
      const auto bar = text.find(" | ");
      if (bar == std::string::npos) fail("a project line needs \"PROJECT | TARGET\"");
      e.projects.push_back({text.substr(0, bar), text.substr(bar + 3)});
    } else if (key == "skipped") {
      e.skipped.push_back(text);
    } else if (key == "refused") {
      e.refused = text;
    } else if (key == "gap") {
      e.gap = text;
    } else {
      fail("unknown keyword \"" + key + "\"");
    }
  }
  if (e.open.empty()) throw std::runtime_error(file.string() + ": no \"open\" line");
  // Equal means both are empty or both are filled; an entry must have exactly one of the two.
  if (e.refused.empty() == e.projects.empty())
    throw std::runtime_error(file.string() + ": either \"project\" lines or one \"refused\" line");
  return e;
}

std::vector<std::string> Compare(const Expectation& expected, int status,
                                 const std::vector<std::string>& logLines) {
  std::vector<std::string> faults;
  // Project file, folded -> the file as logged and its target, from the lines
  // "Opened project P (target T)".
  std::map<std::string, std::pair<std::string, std::string>> opened;
  bool groupOpened = false;
  for (const std::string& line : logLines) {
    // Group lines also begin with kOpened, so they have to be taken out before the project test
    // below. The " (" after the name keeps a longer name with the same beginning from matching.
    if (StartsWith(line, kOpenedGroup)) {
      groupOpened = groupOpened || (!expected.group.empty() &&
                                    StartsWith(line, kOpenedGroup + expected.group + " ("));
      continue;
    }
    if (!StartsWith(line, kOpened)) continue;
    // Searching from the end keeps a project path that itself contains " (target " whole.
    const auto at = line.rfind(kTarget);
    if (at == std::string::npos || line.back() != ')') continue;
    const std::size_t from = std::string(kOpened).size();
    const std::size_t targetFrom = at + std::string(kTarget).size();
    const std::string project = line.substr(from, at - from);
    // For "Opened project C:\A.dproj (target C:\A.exe)", from is 15, at 25 and targetFrom 34; of
    // the 43 characters the last is the closing parenthesis, so the target is the 8 from 34 on. A
    // later line for the same file replaces the earlier one.
    opened[Folded(project)] = {project, line.substr(targetFrom, line.size() - 1 - targetFrom)};
  }

  // A refusal is judged by its own rules and returns early: any nonzero status will do, the text
  // may stand in any log line, and each opened project is a fault.
  if (!expected.refused.empty()) {
    if (status == 0) faults.push_back("the program exited 0 where the entry is to be refused");
    bool said = false;
    for (const std::string& line : logLines)
      said = said || line.find(expected.refused) != std::string::npos;
    if (!said) faults.push_back("no log line says \"" + expected.refused + "\"");
    for (const auto& [key, project] : opened)
      faults.push_back("opened " + project.first + " (target " + project.second +
                       ") where none should open");
    return faults;
  }

  // A session that runs with some members of its group skipped says so in its status.
  const int statusExpected = expected.skipped.empty() ? 0 : 1;
  if (status != statusExpected)
    faults.push_back("the program exited " + std::to_string(status) + ", expected " +
                     std::to_string(statusExpected));
  if (!expected.group.empty() && !groupOpened)
    faults.push_back("the project group " + expected.group + " was not opened");
  for (const ExpectedProject& p : expected.projects) {
    // The project is looked up without regard to ASCII casing, but its target must match exactly
    // as logged.
    const auto it = opened.find(Folded(p.project));
    if (it == opened.end()) {
      faults.push_back(p.project + ": not opened (expected target " + p.target + ")");
    } else if (it->second.second != p.target) {
      faults.push_back(p.project + ": target " + it->second.second + ", expected " + p.target);
    }
  }
  // The reverse check finds projects that opened without being listed; the map's order reports
  // them sorted by folded path.
  for (const auto& [key, project] : opened) {
    bool known = false;
    for (const ExpectedProject& p : expected.projects) known = known || Folded(p.project) == key;
    if (!known)
      faults.push_back("opened " + project.first + " (target " + project.second +
                       "), not expected");
  }
  // Lines that report something opened do not count, so a member's name there cannot pass for the
  // notice that it was skipped.
  for (const std::string& text : expected.skipped) {
    bool named = false;
    for (const std::string& line : logLines)
      named = named || (!StartsWith(line, kOpened) && line.find(text) != std::string::npos);
    if (!named) faults.push_back("no log line names the member not opened: " + text);
  }
  return faults;
}

}  // namespace corpus
