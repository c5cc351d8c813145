// Project files read with the identity of the state read, and written back only over that
// state.
#include "KnownFile.h"

#include <algorithm>

#include "ProjectSource.h"
#include "ide/Error.h"

namespace ide {

KnownFile ReadKnownFile(const AnsiString& fileName, const AnsiString& what) {
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    KnownFile known;
    known.bytes = ReadWholeFile(fileName, what, &known.identity);
    if (known.identity) return known;
  }
  throw Error(what + ": cannot be read (it keeps changing on disk)");
}

// A file whose identity moved while its bytes stayed (touched, checked out again, restored
// from a backup) is still the file the IDE read: it takes the new identity.
namespace {

void AdoptUnchanged(const AnsiString& fileName, KnownFile& known,
                    const std::optional<win::FileIdentity>& now) {
  if (!now || now == known.identity || now->size != known.bytes.size()) return;
  std::optional<win::FileIdentity> read;
  const std::optional<std::vector<std::uint8_t>> bytes = win::ReadFile(fileName, SIZE_MAX, read);
  if (!bytes || read != now ||
      !std::equal(bytes->begin(), bytes->end(), known.bytes.begin(), known.bytes.end(),
                  [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
    return;
  known.identity = now;
}

}  // namespace

Written WriteKnownFile(const AnsiString& fileName, std::string_view bytes, KnownFile& known,
                       bool createOnly) {
  // Looked at once: what the disk holds now answers both questions.
  const std::optional<win::FileIdentity> now =
      known.identity ? win::GetFileIdentity(fileName) : std::nullopt;
  if (known.identity) AdoptUnchanged(fileName, known, now);
  if (known.identity && bytes == known.bytes && now == known.identity) return Written::No;
  win::FileIdentity written;
  if (!win::WriteFileAtomic(fileName, bytes,
                            {.replaceOnly = known.identity,
                             .replaceOnlyHolding = std::string_view(known.bytes),
                             .written = &written,
                             .createOnly = createOnly && !known.identity}))
    return Written::Failed;
  known.bytes = bytes;
  known.identity = written;
  return Written::Yes;
}

}  // namespace ide
