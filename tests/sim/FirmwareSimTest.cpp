// The simulation keeps the promises the driver relies on: variable semantics and locks, pool
// tracking, notification dispatch by level, and planned faults.
#include "sim/Firmware.h"

#include <gtest/gtest.h>

namespace {

// Exercises sim::Firmware through the same boot and runtime service tables that firmware code
// calls, then checks the simulation's own records: pool violations, live blocks, event violations
// and the call trace. Each test builds its own Firmware, so plans and locks do not leak between
// tests; a VariableStore passed in from outside is what carries variables from one boot to the
// next. The event tests also share the global LevelsSeen, which they must clear before they start.
// Vendor serves as variable namespace and as protocol GUID.
const EFI_GUID Vendor = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr UINT32 NvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

TEST(SimVariables, GetVariableReportsTheNeededSizeAndKeepsAttributes) {
  sim::Firmware Fw;
  EFI_RUNTIME_SERVICES *Rt = Fw.SystemTable()->RuntimeServices;
  const UINT8 Data[3] = {1, 2, 3};
  ASSERT_EQ(Rt->SetVariable(u"Var", &Vendor, NvBs, 3, Data), EFI_SUCCESS);

  UINTN Size = 0;
  UINT32 Attributes = 0;
  // A size of 0 with no buffer is the usual size query: the call fails but sets Size to 3, and the
  // second call passes that value on as the size of Out.
  EXPECT_EQ(Rt->GetVariable(u"Var", &Vendor, &Attributes, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, 3u);
  UINT8 Out[3] = {};
  EXPECT_EQ(Rt->GetVariable(u"Var", &Vendor, &Attributes, &Size, Out), EFI_SUCCESS);
  EXPECT_EQ(Attributes, NvBs);
  EXPECT_EQ(sim::Bytes(Out, Out + 3), sim::Bytes(Data, Data + 3));
  EXPECT_EQ(Rt->GetVariable(u"Other", &Vendor, &Attributes, &Size, Out), EFI_NOT_FOUND);
}

TEST(SimVariables, LocksRefuseWritesAndDeletesForTheRestOfTheBootOnly) {
  sim::VariableStore Store;
  {
    // The lock lives in this Firmware and the variable in Store. Leaving the block ends the boot,
    // so NextBoot finds the variable but no lock.
    sim::Firmware Fw(Store);
    Fw.InstallVariableLock();
    EFI_RUNTIME_SERVICES *Rt = Fw.SystemTable()->RuntimeServices;
    const UINT8 Data = 1;
    ASSERT_EQ(Rt->SetVariable(u"Var", &Vendor, NvBs, 1, &Data), EFI_SUCCESS);
    VOID *Interface = nullptr;
    ASSERT_EQ(Fw.SystemTable()->BootServices->LocateProtocol(&VariableLockProtocolGuid, nullptr,
                                                             &Interface),
              EFI_SUCCESS);
    auto *Lock = static_cast<VariableLockProtocol *>(Interface);
    EXPECT_EQ(Lock->LockVariable(Lock, u"Var", &Vendor), EFI_SUCCESS);
    EXPECT_EQ(Rt->SetVariable(u"Var", &Vendor, NvBs, 1, &Data), EFI_WRITE_PROTECTED);
    // No attributes and no data is how a variable is deleted, so a lock that stopped only
    // overwrites would still lose it.
    EXPECT_EQ(Rt->SetVariable(u"Var", &Vendor, 0, 0, nullptr), EFI_WRITE_PROTECTED);
  }
  sim::Firmware NextBoot(Store);
  const UINT8 Data = 2;
  EXPECT_EQ(NextBoot.SystemTable()->RuntimeServices->SetVariable(u"Var", &Vendor, NvBs, 1, &Data),
            EFI_SUCCESS);
}

TEST(SimVariables, VolatileVariablesDoNotSurviveAReset) {
  sim::VariableStore Store;
  Store.Put({u"Kept", Vendor, NvBs, {1}});
  Store.Put({u"Gone", Vendor, EFI_VARIABLE_BOOTSERVICE_ACCESS, {2}});
  // The reset is this explicit call, and the non-volatile attribute alone tells the two variables
  // apart.
  Store.DropVolatile();
  EXPECT_NE(Store.Find(u"Kept", Vendor), nullptr);
  EXPECT_EQ(Store.Find(u"Gone", Vendor), nullptr);
}

TEST(SimPool, ReportsBadAndDoubleFrees) {
  sim::Firmware Fw;
  EFI_BOOT_SERVICES *Bs = Fw.SystemTable()->BootServices;
  VOID *Block = nullptr;
  ASSERT_EQ(Bs->AllocatePool(EfiBootServicesData, 8, &Block), EFI_SUCCESS);
  EXPECT_EQ(Fw.Pool().LiveBlockCount(), 1u);
  EXPECT_EQ(Bs->FreePool(Block), EFI_SUCCESS);
  // The freed address and the address of a local variable are each refused, and each leaves one
  // violation, which makes the 2 expected below. Neither changes the count of live blocks.
  EXPECT_EQ(Bs->FreePool(Block), EFI_INVALID_PARAMETER);
  int NotPool = 0;
  EXPECT_EQ(Bs->FreePool(&NotPool), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fw.Pool().Violations().size(), 2u);
  EXPECT_EQ(Fw.Pool().LiveBlockCount(), 0u);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro and Clang through __has_feature, so both are asked. The
// result decides which of the two tests of a write past a block runs.
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool UnderAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// One byte written just past a block of Size bytes, as an off-by-one append would.
void WritePast(VOID *Block, UINTN Size) {
  // Index Size is the first byte that does not belong to the block. The volatile access keeps the
  // compiler from dropping a store that nothing reads.
  static_cast<volatile UINT8 *>(Block)[Size] = 0;
}

TEST(SimPool, AWritePastABlockIsReportedWhenFreedAndWhileLive) {
  if (UnderAddressSanitizer) {
    GTEST_SKIP() << "the guard is poisoned: see WritePastABlockIsCaughtByTheSanitizerAtOnce";
  }
  // With size 0 the very first byte is already out of bounds, and 5 ends a block at an odd offset.
  for (UINTN Size : {UINTN{0}, UINTN{5}, UINTN{64}}) {
    SCOPED_TRACE(Size);
    sim::Firmware Fw;
    EFI_BOOT_SERVICES *Bs = Fw.SystemTable()->BootServices;
    VOID *Freed = nullptr;
    VOID *Kept = nullptr;
    ASSERT_EQ(Bs->AllocatePool(EfiBootServicesData, Size, &Freed), EFI_SUCCESS);
    ASSERT_EQ(Bs->AllocatePool(EfiBootServicesData, Size, &Kept), EFI_SUCCESS);
    EXPECT_TRUE(Fw.Pool().Violations().empty());
    WritePast(Kept, Size);
    // No pool call comes between the write and this check, so Violations has to look at the live
    // blocks itself.
    ASSERT_EQ(Fw.Pool().Violations().size(), 1u);
    EXPECT_NE(Fw.Pool().Violations()[0].find("still live"), std::string::npos);
    WritePast(Freed, Size);
    // The free still succeeds; the damage is reported only through Violations.
    EXPECT_EQ(Bs->FreePool(Freed), EFI_SUCCESS);
    const auto Problems = Fw.Pool().Violations();
    ASSERT_EQ(Problems.size(), 2u);
    // The problem recorded at the free now comes first, ahead of the one for Kept, which was at
    // index 0 before.
    EXPECT_NE(Problems[0].find("found when it was freed"), std::string::npos) << Problems[0];
    Bs->FreePool(Kept);
  }
}

TEST(SimPoolDeathTest, WritePastABlockIsCaughtByTheSanitizerAtOnce) {
  if (!UnderAddressSanitizer) {
    GTEST_SKIP() << "without the sanitizer the guard bytes catch it at FreePool";
  }
  sim::Firmware Fw;
  VOID *Block = nullptr;
  ASSERT_EQ(Fw.SystemTable()->BootServices->AllocatePool(EfiBootServicesData, 5, &Block),
            EFI_SUCCESS);
  // The write runs in the child process of the death test, so the block is undamaged here and can
  // be freed normally.
  EXPECT_DEATH(WritePast(Block, 5), "use-after-poison");
  Fw.SystemTable()->BootServices->FreePool(Block);
}

TEST(SimPool, FailsExactlyThePlannedAllocation) {
  sim::Firmware Fw;
  EFI_BOOT_SERVICES *Bs = Fw.SystemTable()->BootServices;
  Fw.Pool().FailAllocation(2);
  VOID *Blocks[3] = {};
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 8, &Blocks[0]), EFI_SUCCESS);
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 8, &Blocks[1]), EFI_OUT_OF_RESOURCES);
  // The plan covers one allocation: the third succeeds without the plan being cleared. Blocks[1]
  // was never handed out, so only the other two are freed.
  EXPECT_EQ(Bs->AllocatePool(EfiBootServicesData, 8, &Blocks[2]), EFI_SUCCESS);
  Bs->FreePool(Blocks[0]);
  Bs->FreePool(Blocks[2]);
}

// Records the level each notification ran at and how deep in SignalEvent it was.
std::vector<EFI_TPL> LevelsSeen;

// The notification gets its Firmware through Context and leaves its result in a global, since a
// plain function pointer can carry no state of its own.
VOID EFIAPI RecordLevel(EFI_EVENT, VOID *Context) {
  LevelsSeen.push_back(static_cast<sim::Firmware *>(Context)->CurrentTpl());
}

TEST(SimEvents, ANotificationSignalledFromBelowItsLevelRunsBeforeSignalReturns) {
  LevelsSeen.clear();
  sim::Firmware Fw;
  EFI_BOOT_SERVICES *Bs = Fw.SystemTable()->BootServices;
  EFI_EVENT Event = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, RecordLevel, &Fw, &Event), EFI_SUCCESS);
  Bs->SignalEvent(Event);
  EXPECT_EQ(LevelsSeen, std::vector<EFI_TPL>{TPL_NOTIFY});

  // Signalled while already at its level it waits until the level drops.
  const EFI_TPL Old = Bs->RaiseTPL(TPL_NOTIFY);
  Bs->SignalEvent(Event);
  EXPECT_EQ(LevelsSeen.size(), 1u);
  // Lowering the level runs the waiting notification before RestoreTPL returns, so the count is
  // already 2 on the next line.
  Bs->RestoreTPL(Old);
  EXPECT_EQ(LevelsSeen.size(), 2u);
  EXPECT_EQ(Bs->CloseEvent(Event), EFI_SUCCESS);
  // The second close is refused and is also the one violation counted below.
  EXPECT_EQ(Bs->CloseEvent(Event), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Fw.Violations().size(), 1u);
}

TEST(SimEvents, InstallationSignalsRegisteredEventsUntilTheyClose) {
  LevelsSeen.clear();
  sim::Firmware Fw;
  EFI_BOOT_SERVICES *Bs = Fw.SystemTable()->BootServices;
  EFI_EVENT Event = nullptr;
  VOID *Registration = nullptr;
  Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, RecordLevel, &Fw, &Event);
  ASSERT_EQ(Bs->RegisterProtocolNotify(&Vendor, Event, &Registration), EFI_SUCCESS);
  // Both installations use this one address, so the lookup at the end gives the same pointer
  // whichever of them it finds.
  static UINT64 Interface = 0;
  Fw.InstallProtocol(Vendor, &Interface, "test protocol");
  EXPECT_EQ(LevelsSeen.size(), 1u);
  Bs->CloseEvent(Event);
  Fw.InstallProtocol(Vendor, &Interface, "test protocol again");
  // The count stays at 1 because the closed event is no longer signalled, while the protocol
  // itself can still be located.
  EXPECT_EQ(LevelsSeen.size(), 1u);
  VOID *Found = nullptr;
  EXPECT_EQ(Bs->LocateProtocol(&Vendor, nullptr, &Found), EFI_SUCCESS);
  EXPECT_EQ(Found, &Interface);
}

TEST(SimFaults, PlannedFaultsHitTheNamedCallOnlyAndAreTraced) {
  sim::Firmware Fw;
  Fw.FailCall("GetVariable", 2, EFI_DEVICE_ERROR);
  EFI_RUNTIME_SERVICES *Rt = Fw.SystemTable()->RuntimeServices;
  UINTN Size = 0;
  // Variable A does not exist, so an untouched call gives EFI_NOT_FOUND and cannot be mistaken for
  // the planned EFI_DEVICE_ERROR.
  EXPECT_EQ(Rt->GetVariable(u"A", &Vendor, nullptr, &Size, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Rt->GetVariable(u"A", &Vendor, nullptr, &Size, nullptr), EFI_DEVICE_ERROR);
  EXPECT_EQ(Rt->GetVariable(u"A", &Vendor, nullptr, &Size, nullptr), EFI_NOT_FOUND);
  ASSERT_EQ(Fw.Trace().size(), 3u);
  EXPECT_FALSE(Fw.Trace()[0].Injected);
  EXPECT_TRUE(Fw.Trace()[1].Injected);
}

} // namespace
