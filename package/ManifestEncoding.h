// The bytes a manifest is saved as: the editor's text (code-page text, in the system's code
// page) in the encoding its XML declaration names, UTF-8 when it names none, as XML reads a
// document without one; and back, the editor's text of a manifest read from a file or a
// resource. Uses rtl/ and the manifest checker's reader of the declaration.
#pragma once

#include <string>
#include <string_view>

#include "rtl/System.h"

struct TManifestBytes {
  enum TOutcome {
    Encoded,
    // The declaration names an encoding Save does not know, and the text is not plain ASCII.
    UnknownEncoding,
    // A character of the text has no form in the encoding named.
    CharacterMissing,
    // A byte of the text is no character of the system code page (nor the start of one).
    NotACharacter,
  };
  TOutcome outcome = Encoded;
  std::string bytes;          // Encoded: what the file holds
  rtl::AnsiString name;       // the encoding as the declaration names it ("" when it names none)
  rtl::AnsiString character;  // CharacterMissing, NotACharacter: as the editor holds it
  int line = 0;               // CharacterMissing, NotACharacter: its line, from 1
};

// Plain ASCII text keeps its bytes in every encoding but UTF-16 (written little-endian, after a
// byte-order mark), so the default template is saved as it stands.
TManifestBytes EncodeManifest(std::string_view text);

// A manifest's bytes as the editor's text: from the encoding a byte-order mark or else its XML
// declaration names (UTF-8 when neither does) into the system code page. Nothing is replaced.
struct TManifestText {
  enum TOutcome {
    Decoded,
    // The declaration names an encoding the editor does not know, and the bytes are not ASCII.
    UnknownEncoding,
    // The bytes hold a sequence that is no character of the encoding.
    NotInEncoding,
    // A character the system code page lacks.
    CharacterMissing,
  };
  TOutcome outcome = Decoded;
  rtl::AnsiString text;  // Decoded: what the editor holds
  rtl::AnsiString name;  // the encoding as the mark or the declaration names it
  // CharacterMissing: why, in a sentence naming the character and the code page.
  std::string why;
  int line = 0;  // NotInEncoding, CharacterMissing: from 1
};

TManifestText DecodeManifest(std::string_view bytes);
