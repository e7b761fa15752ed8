// The library's dump reader (devicepath/HexInput.h) for text the tools read as bytes, its
// messages narrowed back unit by unit to the bytes of the dump they quote.
#include "HexDump.h"

#include "base/ServiceTables.h"
#include "sim/MallocPool.h"

#include <new>

namespace hexdump {

Form FormOfFirstLine(std::string_view Line) {
  return ::FormOfFirstLine(Line.data(), Line.size());
}

std::variant<Dump, Fault> ReadHexDump(std::string_view Text) {
  sim::MallocPool Pool;
  DumpReading Read = {};
  const EFI_STATUS Status = ::ReadHexDump(Text.data(), Text.size(), &Read);
  std::variant<Dump, Fault> Result =
      Dump{Read.Form, std::vector<std::uint8_t>(Read.Bytes, Read.Bytes + Read.Size)};
  if (Status == EFI_INVALID_PARAMETER) {
    std::string Message;
    for (UINTN Index = 0; Index < Read.Fault.Count; ++Index) {
      Message.push_back(static_cast<char>(Read.Fault.Str[Index]));
    }
    Result = Fault{Read.FaultLine, Message};
  }
  for (VOID *Block : {static_cast<VOID *>(Read.Bytes), static_cast<VOID *>(Read.Fault.Str)}) {
    if (Block != nullptr) {
      BootServicesPtr->FreePool(Block);
    }
  }
  if (Status == EFI_OUT_OF_RESOURCES) {
    throw std::bad_alloc();
  }
  return Result;
}

const char *FormName(Form Shape) {
  return DumpFormName(Shape);
}

} // namespace hexdump
