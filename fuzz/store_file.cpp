// The variable store file as bootsim reads it, from any bytes: the reader either accepts a store
// or refuses the file with one line of text, and never crashes. An accepted store, written back
// the way the store file is written, reads back into the same variables.
#include "sim/StoreFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char *What, const std::string &Detail) {
  std::fprintf(stderr, "store file: %s: %s\n", What, Detail.c_str());
  std::abort();
}

bool SameVariables(const sim::VariableStore &Left, const sim::VariableStore &Right) {
  const auto &A = Left.Variables();
  const auto &B = Right.Variables();
  if (A.size() != B.size()) {
    return false;
  }
  for (std::size_t Index = 0; Index < A.size(); ++Index) {
    if (A[Index].Name != B[Index].Name || !GuidsEqual(A[Index].Guid, B[Index].Guid) ||
        A[Index].Attributes != B[Index].Attributes || A[Index].Data != B[Index].Data) {
      return false;
    }
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  const std::string_view Text(reinterpret_cast<const char *>(Data), Size);
  const sim::StoreReadResult Read = sim::ParseStoreJson(Text);
  if (!Read.Store) {
    if (Read.Error.empty()) {
      Fail("a refusal without a reason", std::string(Text));
    }
    if (Read.Error.find_first_of("\r\n") != std::string::npos) {
      Fail("a refusal of more than one line", Read.Error);
    }
    return 0;
  }
  if (!Read.Error.empty()) {
    Fail("an accepted store with an error", Read.Error);
  }
  const std::string Written =
      sim::StoreToJson(*Read.Store)
          .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  const sim::StoreReadResult Again = sim::ParseStoreJson(Written);
  if (!Again.Store) {
    Fail("a store written back is refused", Again.Error);
  }
  if (!SameVariables(*Read.Store, *Again.Store)) {
    Fail("a store written back reads back other variables", Written);
  }
  return 0;
}
