// Allocation through the boot services the entry point stored.
#include "base/Pool.h"

#include "base/Memory.h"
#include "base/ServiceTables.h"

VOID *AllocateBootPool(UINTN Size) {
  VOID *Block = nullptr;
  const EFI_STATUS Status = BootServicesPtr->AllocatePool(EfiBootServicesData, Size, &Block);
  return EFI_ERROR(Status) ? nullptr : Block;
}

VOID *AllocateCopy(UINTN Size, const VOID *Source) {
  VOID *Block = AllocateBootPool(Size);
  if (Block != nullptr && Size != 0) {
    CopyBuffer(Block, Source, Size);
  }
  return Block;
}

VOID *ReallocateBuffer(UINTN OldSize, UINTN NewSize, VOID *OldBuffer) {
  VOID *Block = AllocateBootPool(NewSize);
  if (Block == nullptr) {
    return nullptr;
  }
  if (NewSize != 0) {
    ZeroBuffer(Block, NewSize);
  }
  if (OldBuffer != nullptr) {
    const UINTN Kept = OldSize < NewSize ? OldSize : NewSize;
    if (Kept != 0) {
      CopyBuffer(Block, OldBuffer, Kept);
    }
    BootServicesPtr->FreePool(OldBuffer);
  }
  return Block;
}
