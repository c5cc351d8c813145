// The terminal's input decoder fed the bytes terminals send: each row's bytes, given whole and
// then one byte at a time (as a slow line delivers them), must give the same events.
#include <gtest/gtest.h>

#include <sstream>

#include "vcl/TerminalInput.h"

using namespace vcl;

namespace {

std::string Describe(const TerminalEvent& e) {
  std::ostringstream out;
  const auto shift = [](TShiftState s) {
    return std::string(s.Contains(ssCtrl) ? "C-" : "") + (s.Contains(ssAlt) ? "M-" : "") +
           (s.Contains(ssShift) ? "S-" : "");
  };
  if (const auto* k = std::get_if<TerminalKey>(&e)) {
    out << shift(k->shift);
    switch (k->key) {
      case VK_UP:
        out << "Up";
        break;
      case VK_DOWN:
        out << "Down";
        break;
      case VK_LEFT:
        out << "Left";
        break;
      case VK_RIGHT:
        out << "Right";
        break;
      case VK_HOME:
        out << "Home";
        break;
      case VK_END:
        out << "End";
        break;
      case VK_PRIOR:
        out << "PgUp";
        break;
      case VK_NEXT:
        out << "PgDn";
        break;
      case VK_INSERT:
        out << "Ins";
        break;
      case VK_DELETE:
        out << "Del";
        break;
      case VK_BACK:
        out << "BS";
        break;
      case VK_TAB:
        out << "Tab";
        break;
      case VK_RETURN:
        out << "Enter";
        break;
      case VK_ESCAPE:
        out << "Esc";
        break;
      case VK_F10:
        out << "F10";
        break;
      case VK_APPS:
        out << "Menu";
        break;
      default:
        out << static_cast<char>(k->key);
    }
  } else if (const auto* c = std::get_if<TerminalChar>(&e)) {
    out << "'"
        << (c->ch < 0x80 ? std::string(1, static_cast<char>(c->ch)) : "U+" + std::to_string(c->ch))
        << "'";
  } else if (const auto* p = std::get_if<TerminalPaste>(&e)) {
    out << "paste[" << p->text << "]";
  } else {
    const auto& m = std::get<TerminalMouse>(e);
    static const char* const names[] = {"press",   "release",   "move",
                                        "wheelup", "wheeldown", "other"};
    static const char* const buttons[] = {"", "middle-", "right-"};
    out << shift(m.shift) << buttons[static_cast<int>(m.button)]
        << names[static_cast<int>(m.action)] << "@" << m.x << "," << m.y;
  }
  return out.str();
}

// Everything the bytes give, the pause after them included (a lone Esc needs it).
std::string Decode(const std::string& bytes, bool bytewise) {
  TerminalInputDecoder d;
  std::string out;
  const auto drain = [&] {
    while (auto e = d.Next()) out += (out.empty() ? "" : " ") + Describe(*e);
  };
  if (bytewise) {
    for (char c : bytes) {
      d.Feed(std::string_view(&c, 1));
      drain();
    }
  } else {
    d.Feed(bytes);
    drain();
  }
  while (d.Waiting()) {
    if (auto e = d.Flush()) out += (out.empty() ? "" : " ") + Describe(*e);
    drain();
  }
  return out;
}

TEST(InputDecoder, TheSequencesTerminalsSend) {
  struct Row {
    const char* bytes;
    const char* events;
  } rows[] = {
      // plain keys, in normal and application cursor mode
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "Up Down Right Left"},
      {"\x1bOA\x1bOD\x1bOH\x1bOF", "Up Left Home End"},
      {"\x1b[H\x1b[F", "Home End"},
      // xterm's modifiers: CSI 1;m X and CSI n;m ~
      {"\x1b[1;2D\x1b[1;5C\x1b[1;6H\x1b[1;5F\x1b[1;3A", "S-Left C-Right C-S-Home C-End M-Up"},
      {"\x1b[2;2~\x1b[2;5~\x1b[3;2~\x1b[5;5~\x1b[6;2~", "S-Ins C-Ins S-Del C-PgUp S-PgDn"},
      {"\x1b[1;9D", "M-Left"},  // Meta taken as Alt
      // old xterms' SS3 with a modifier
      {"\x1bO5C\x1bO2A", "C-Right S-Up"},
      // Home, End, Insert, Delete as tmux, screen and the Linux console send them, and rxvt
      {"\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "Home End Ins Del PgUp PgDn"},
      {"\x1b[7~\x1b[8~\x1b[7$\x1b[8^\x1b[2$\x1b[3$\x1b[2^\x1b[7@",
       "Home End S-Home C-End S-Ins S-Del C-Ins C-S-Home"},
      {"\x1b[a\x1b[d\x1bOc\x1bOb", "S-Up S-Left C-Right C-Down"},
      {"\x1b[Z", "S-Tab"},
      // Alt as an Esc prefix, Esc alone
      {"\x1bs\x1b"
       "C",
       "M-S M-C"},
      {"\x1b", "Esc"},
      {"\x1b\x1b[A", "M-Up"},
      {"\x1b\x7f", "M-BS"},
      // control characters
      {"\t\r\n\x7f\x08\x01\x1a", "Tab Enter Enter BS C-BS C-A C-Z"},
      // the keyboard protocols that name the key and its modifiers
      {"\x1b[97;5u\x1b[27;5;118~\x1b[13;2u", "C-A C-V S-Enter"},
      // typed text: UTF-8, and a byte that starts no character
      {"a\xc3\xa9", "'a' 'U+233'"},
      {"A\xe9"
       "B",
       "'A' 'U+65533' 'B'"},
      {"\xe2\x82", "'U+65533' 'U+65533'"},  // cut short
      // unknown sequences go whole, and the text after them stays text
      {"\x1b[15~x\x1b[?1;2cy\x1b[[Az\x1bOPw", "'x' 'y' 'z' 'w'"},
      {"\x1b[1;5Q!", "'!'"},
      // the mouse, X10 and SGR forms; cells counted from 0
      {"\x1b[M !!\x1b[M#%&", "press@0,0 release@4,5"},
      {"\x1b[M@++\x1b[M`\"\"\x1b[Ma\"\"", "move@10,10 wheelup@1,1 wheeldown@1,1"},
      {"\x1b[<0;200;100M\x1b[<32;201;100M\x1b[<0;201;100m",
       "press@199,99 move@200,99 release@200,99"},
      {"\x1b[<4;1;1M\x1b[<16;1;1M\x1b[<2;1;1M\x1b[<34;2;1M\x1b[<2;2;1m",
       "S-press@0,0 C-press@0,0 right-press@0,0 right-move@1,0 right-release@1,0"},
      {"\x1b[M\"!!\x1b[M#!!\x1b[<1;1;1M\x1b[<128;1;1M",
       "right-press@0,0 release@0,0 middle-press@0,0 other@0,0"},
      // F10 and the Menu key, with Shift as xterm, tmux and screen send it (CSI n;2~), as rxvt
      // does (CSI n$) and as rxvt and the Linux console send Shift+F10 (F20)
      {"\x1b[21~\x1b[21;2~\x1b[21$\x1b[34~\x1b[29~\x1b[29;2~", "F10 S-F10 S-F10 S-F10 Menu S-Menu"},
      // bracketed paste: everything between the markers is text, escapes included
      {"\x1b[200~one\r\ntwo\x1b[A\x1b[201~x", "paste[one\r\ntwo\x1b[A] 'x'"},
      {"\x1b[200~never ended", "paste[never ended]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.bytes)));
    EXPECT_EQ(Decode(row.bytes, false), row.events);
    EXPECT_EQ(Decode(row.bytes, true), row.events);
  }
}

TEST(InputDecoder, ASequenceBegunWaitsForItsEndAndAStalledOneIsDropped) {
  TerminalInputDecoder d;
  d.Feed("\x1b[1;5");
  EXPECT_FALSE(d.Next());
  EXPECT_TRUE(d.Waiting());
  d.Feed("C");
  ASSERT_TRUE(d.Next());
  EXPECT_FALSE(d.Waiting());
  // Cut off: nothing of it is typed.
  d.Feed("\x1b[1;5");
  EXPECT_FALSE(d.Flush());
  EXPECT_FALSE(d.Waiting());
  // One too long to be a key is not held whole, and still goes whole.
  d.Feed("\x1b[" + std::string(100000, '1'));
  EXPECT_FALSE(d.Next());
  d.Feed(std::string(100000, '1') + "qz");
  std::string typed;
  while (auto e = d.Next())
    if (auto* c = std::get_if<TerminalChar>(&*e)) typed += static_cast<char>(c->ch);
  EXPECT_EQ(typed, "z");
}

}  // namespace
