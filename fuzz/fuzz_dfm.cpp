// Feeds arbitrary bytes to the form description parser, then binds whatever parses to a form
// with one field and two handlers: faults must be EFilerError, never a crash or a leak.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vcl/FormReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int64_t live = vcl::LiveComponents();
  try {
    const vcl::DfmObject root = vcl::ParseFormDescription(text, "TFRMFUZZ");
    vcl::TForm form(nullptr);
    vcl::TMemo* memo = nullptr;
    vcl::FormBindings bindings{
        {vcl::FieldOf("txtMemo", memo)},
        {{"Click", vcl::TNotifyEvent([](vcl::TObject*) {})},
         {"FormClose", vcl::TCloseEvent([](vcl::TObject*, vcl::TCloseAction&) {})}}};
    try {
      vcl::ApplyFormDescription(form, root, "TFRMFUZZ", root.className, bindings);
    } catch (const vcl::EFilerError&) {
    }
  } catch (const vcl::EFilerError&) {
  }
  if (vcl::LiveComponents() != live) std::abort();
  return 0;
}
