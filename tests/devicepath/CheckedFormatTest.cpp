// The converters' format check: which formats it lets through for which arguments, decided as
// the test compiles, and that a checked append writes what the format engine writes.
#include "devicepath/CheckedFormat.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;
using checked_format::CheckFor;
using checked_format::Fault;

// Each directive takes an argument of its kind and width.
static_assert(CheckFor<UINT32, UINT32>("Pci(0x%x,0x%x)") == Fault::None);
static_assert(CheckFor<UINT64, UINT64>("(0x%lx,0x%016lx)") == Fault::None);
static_assert(CheckFor<const CHAR16 *, const CHAR8 *, const UINT8 *>("%s %a %g") == Fault::None);
static_assert(CheckFor<UINTN, const CHAR16 *>("\"%.*s\"") == Fault::None, "a precision from *");
static_assert(CheckFor<>("100%% %5%") == Fault::None, "%% takes no argument");
static_assert(CheckFor<UINT32>("0x%lx") == Fault::ArgumentOfAnotherKind,
              "a 64-bit directive for a 32-bit number");
static_assert(CheckFor<UINT64>("0x%x") == Fault::ArgumentOfAnotherKind,
              "a 32-bit directive for a 64-bit number");
static_assert(CheckFor<const CHAR8 *>("%s") == Fault::ArgumentOfAnotherKind,
              "narrow text under the wide text directive");
static_assert(CheckFor<UINT32, const CHAR16 *>("%.*s") == Fault::ArgumentOfAnotherKind,
              "a precision that is no UINTN");
static_assert(CheckFor<UINT32>("%x,%x") == Fault::ArgumentMissing);
static_assert(CheckFor<UINT32, UINT32>("%x") == Fault::ArgumentsLeftOver);

// A signed directive prints signed numbers and unsigned ones narrower than 32 bits, never an
// unsigned one of 32 bits or more: HD's partition number printed so from 2^31 up read back as 0.
static_assert(CheckFor<INT32, UINT16, UINT8, INT64>("%d %d %d %ld") == Fault::None);
static_assert(CheckFor<UINT32>("HD(%d)") ==
              Fault::SignedDirectiveForAnUnsignedNumberOf32BitsOrMore);
static_assert(CheckFor<UINT64>("Uart(%ld)") ==
              Fault::SignedDirectiveForAnUnsignedNumberOf32BitsOrMore);
static_assert(CheckFor<UINT32>("HD(%u)") == Fault::None);

// A format chosen at run time may read only the first of the arguments given with it.
constexpr CheckedFormat<UINT32, UINT32> FirstOnly = {"0x%x", LeadingArgumentsOnly{}};
static_assert(CheckFor<UINT32>(FirstOnly.Text) == Fault::None);

class CheckedAppend : public FirmwareTest {};

TEST_F(CheckedAppend, WritesWhatTheFormatEngineWrites) {
  PoolText Text = {};
  AppendChecked(&Text, "HD(%u,%d,0x%lx,%a)", static_cast<UINT32>(0x80000000), static_cast<UINT8>(5),
                static_cast<UINT64>(0x800), "x");
  AppendChecked(&Text, FirstOnly, static_cast<UINT32>(0x1F), static_cast<UINT32>(7));
  EXPECT_EQ(TakeText(Text), "HD(2147483648,5,0x800,x)0x1F");
}

} // namespace
