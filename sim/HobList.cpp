// HOB list layout: each HOB begins with HobType, HobLength and four reserved bytes; the list
// ends with a HOB of type 0xFFFF.
#include "sim/HobList.h"

#include "driver/ResultsProtocols.h"

#include <cstring>

namespace sim {

namespace {

void AppendHeader(Bytes &Out, UINT16 HobType, UINT16 HobLength) {
  EFI_HOB_GENERIC_HEADER Header{HobType, HobLength, 0};
  const auto *Raw = reinterpret_cast<const std::uint8_t *>(&Header);
  Out.insert(Out.end(), Raw, Raw + sizeof(Header));
}

// The hand-off information HOB that every list starts with; its contents do not matter here.
constexpr UINT16 HandoffHobLength = 56;

} // namespace

HobList::HobList() {
  AppendHeader(Body, EFI_HOB_TYPE_HANDOFF, HandoffHobLength);
  Body.resize(Body.size() + HandoffHobLength - sizeof(EFI_HOB_GENERIC_HEADER), 0);
}

HobList &HobList::AddGuidHob(const EFI_GUID &Name, const Bytes &Data) {
  std::size_t Length = sizeof(EFI_HOB_GUID_TYPE) + Data.size();
  Length = (Length + 7) & ~std::size_t{7};
  AppendHeader(Body, EFI_HOB_TYPE_GUID_EXTENSION, static_cast<UINT16>(Length));
  const auto *RawName = reinterpret_cast<const std::uint8_t *>(&Name);
  Body.insert(Body.end(), RawName, RawName + sizeof(Name));
  Body.insert(Body.end(), Data.begin(), Data.end());
  Body.resize(Body.size() + (Length - sizeof(EFI_HOB_GUID_TYPE) - Data.size()), 0);
  return *this;
}

HobList &HobList::AddRaw(UINT16 HobType, UINT16 HobLength, const Bytes &Payload) {
  AppendHeader(Body, HobType, HobLength);
  Body.insert(Body.end(), Payload.begin(), Payload.end());
  return *this;
}

HobList &HobList::AddResultsReuse(UINT32 ReuseEnabled) {
  Bytes Data(8, 0);
  std::memcpy(Data.data() + 4, &ReuseEnabled, sizeof(ReuseEnabled));
  return AddGuidHob(ResultsReuseHobGuid, Data);
}

Bytes HobList::Finished() const {
  Bytes List = Body;
  AppendHeader(List, EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(EFI_HOB_GENERIC_HEADER));
  return List;
}

VOID *HobList::Publish() {
  const Bytes List = Finished();
  Storage.assign((List.size() + 7) / 8, 0);
  std::memcpy(Storage.data(), List.data(), List.size());
  return Storage.data();
}

} // namespace sim
