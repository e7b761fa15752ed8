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
  // The kept bytes are copied and only the rest cleared: the same block as clearing it whole
  // first, without writing the kept bytes twice.
  const UINTN Kept = OldBuffer == nullptr ? 0 : OldSize < NewSize ? OldSize : NewSize;
  CopyBuffer(Block, OldBuffer, Kept);
  ZeroBuffer(static_cast<UINT8 *>(Block) + Kept, NewSize - Kept);
  if (OldBuffer != nullptr) {
    BootServicesPtr->FreePool(OldBuffer);
  }
  return Block;
}
