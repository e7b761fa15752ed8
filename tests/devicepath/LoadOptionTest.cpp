// Load options split into their fields: real layouts with odd sizes and odd addresses, several
// paths and optional data, and each kind of damage with its status and offset. Every option is
// held in a block of exactly its size, so a read past it is caught by the sanitizer build.
#include "devicepath/LoadOption.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace devicepath_test;

// Attributes, FilePathListLength, the description and its NUL, the list, the optional data.
Bytes Option(UINT32 Attributes, std::u16string_view Description, const Bytes &List,
             const Bytes &OptionalData, int ListLength = -1) {
  Bytes Data;
  for (int Shift = 0; Shift < 32; Shift += 8) {
    Data.push_back(static_cast<UINT8>(Attributes >> Shift));
  }
  const UINTN Length = ListLength < 0 ? List.size() : static_cast<UINTN>(ListLength);
  Data.push_back(static_cast<UINT8>(Length));
  Data.push_back(static_cast<UINT8>(Length >> 8));
  for (char16_t Character : Description) {
    Data.push_back(static_cast<UINT8>(Character));
    Data.push_back(static_cast<UINT8>(Character >> 8));
  }
  Data.push_back(0);
  Data.push_back(0);
  Data.insert(Data.end(), List.begin(), List.end());
  Data.insert(Data.end(), OptionalData.begin(), OptionalData.end());
  return Data;
}

struct Parsed {
  EFI_STATUS Status;
  UINTN Position;
  LoadOptionFields Fields;
  std::u16string Description;
};

// Parses Data held at an odd address, in a block that ends where the data do.
Parsed Parse(const Bytes &Data) {
  auto Block = std::make_unique<UINT8[]>(Data.size() + 1);
  UINT8 *Start = Block.get() + 1;
  if (!Data.empty()) {
    std::memcpy(Start, Data.data(), Data.size());
  }
  Parsed Result = {};
  Result.Status = ParseLoadOption(Start, Data.size(), &Result.Fields, &Result.Position);
  if (Result.Status == EFI_SUCCESS) {
    for (UINTN Index = 0; Index < Result.Fields.DescriptionLength; ++Index) {
      Result.Description += LoadOptionDescriptionCharacter(Start, Index);
    }
  }
  return Result;
}

const Bytes EndOfPath = HexBytes("7F FF 04 00");
// HD(1,GPT,...)/\EFI\BOOT\BOOTX64.EFI with its end node: 42 + 48 + 4 bytes.
const Bytes DiskPath =
    HexBytes("04 01 2A 00 01 00 00 00 00 08 00 00 00 00 00 00 00 00 10 00 00 00 00 00"
             " 61 DF E4 8B CA 93 D2 11 AA 0D 00 E0 98 03 2B 8C 02 02"
             " 04 04 30 00 5C 00 45 00 46 00 49 00 5C 00 42 00 4F 00 4F 00 54 00 5C 00"
             " 42 00 4F 00 4F 00 54 00 58 00 36 00 34 00 2E 00 45 00 46 00 49 00 00 00"
             " 7F FF 04 00");

class LoadOptions : public FirmwareTest {};

TEST_F(LoadOptions, SplitARealEntryWithOptionalDataOfOddLength) {
  const Bytes Data = Option(0x00000001, u"Linux Boot Manager", DiskPath, HexBytes("69 6E 69"));
  const Parsed Result = Parse(Data);
  ASSERT_EQ(Result.Status, EFI_SUCCESS);
  EXPECT_EQ(Result.Position, Data.size());
  EXPECT_EQ(Result.Fields.Attributes, LoadOptionActive);
  EXPECT_EQ(Result.Fields.FilePathListLength, DiskPath.size());
  EXPECT_EQ(Result.Description, u"Linux Boot Manager");
  EXPECT_EQ(Result.Fields.FilePathListOffset, 6u + 2 * 19);
  EXPECT_EQ(Result.Fields.PathCount, 1u);
  EXPECT_EQ(Result.Fields.OptionalDataOffset, 6u + 2 * 19 + DiskPath.size());
  EXPECT_EQ(Result.Fields.OptionalDataSize, 3u);
}

TEST_F(LoadOptions, CountEveryPathOfTheListAndAllowNoOptionalData) {
  Bytes List = DiskPath;
  List.insert(List.end(), EndOfPath.begin(), EndOfPath.end());
  List.insert(List.end(), DiskPath.begin(), DiskPath.end());
  const Parsed Result = Parse(Option(0x0000010B, u"", List, {}));
  ASSERT_EQ(Result.Status, EFI_SUCCESS);
  EXPECT_EQ(Result.Fields.Attributes, 0x0000010Bu);
  EXPECT_EQ(Result.Description, u"");
  EXPECT_EQ(Result.Fields.PathCount, 3u);
  EXPECT_EQ(Result.Fields.OptionalDataSize, 0u);
}

TEST_F(LoadOptions, ReadCharactersAboveTheLowByte) {
  const Parsed Result = Parse(Option(1, u"\u00c9t\u00e9 \u4e2d", EndOfPath, {}));
  ASSERT_EQ(Result.Status, EFI_SUCCESS);
  EXPECT_EQ(Result.Description, u"\u00c9t\u00e9 \u4e2d");
}

TEST_F(LoadOptions, KeepTheFieldsFoundBeforeAFault) {
  // The data end inside the description: nothing after it is known.
  const Parsed NoNul = Parse(HexBytes("09 00 00 00 04 00 41 00"));
  EXPECT_EQ(NoNul.Status, EFI_NOT_FOUND);
  EXPECT_EQ(NoNul.Fields.Attributes, 9u);
  EXPECT_EQ(NoNul.Fields.FilePathListLength, 4u);
  EXPECT_EQ(NoNul.Fields.FilePathListOffset, 0u);
  // The list ends without its end node, which also gives EFI_NOT_FOUND: the description was found.
  const Parsed NoEnd = Parse(Option(1, u"A", HexBytes("01 01 06 00 02 1F"), {}));
  EXPECT_EQ(NoEnd.Status, EFI_NOT_FOUND);
  EXPECT_EQ(NoEnd.Fields.FilePathListOffset, 10u);
}

struct Damage {
  const char *Name;
  Bytes Data;
  EFI_STATUS Status;
  UINTN Position;
};

void PrintTo(const Damage &Case, std::ostream *Out) {
  *Out << Case.Name;
}

// The list with its last path cut, or followed by bytes that are no path.
Bytes Cut(Bytes Data, UINTN Size) {
  Data.resize(Size);
  return Data;
}

const UINTN ListAt = 6 + 2 * 2; // after the description "A" and its NUL

class DamagedLoadOptions : public FirmwareTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedLoadOptions, AreRefusedAtTheFault) {
  const Damage &Case = GetParam();
  const Parsed Result = Parse(Case.Data);
  EXPECT_EQ(Result.Status, Case.Status);
  EXPECT_EQ(Result.Position, Case.Position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLoadOptions,
    ::testing::Values(
        Damage{"Empty", {}, EFI_BUFFER_TOO_SMALL, 0},
        Damage{"NoRoomForTheListLength", HexBytes("01 00 00 00 04"), EFI_BUFFER_TOO_SMALL, 5},
        Damage{"NoDescription", HexBytes("01 00 00 00 04 00"), EFI_NOT_FOUND, 6},
        // "A" and half a NUL: the last odd byte is no character.
        Damage{"DescriptionWithoutItsNul", HexBytes("01 00 00 00 04 00 41 00 00"), EFI_NOT_FOUND,
               9},
        // The description's characters run on into what would be a path.
        Damage{"DescriptionRunningToTheEnd", HexBytes("01 00 00 00 04 00 41 00 7F FF 04 00"),
               EFI_NOT_FOUND, 12},
        Damage{"ListLengthPastTheData", Option(1, u"A", EndOfPath, {}, 5), EFI_BUFFER_TOO_SMALL, 4},
        // Two bytes more than the path: too few for another node's header.
        Damage{"ListLongerThanItsPathByLessThanAHeader",
               Option(1, u"A", EndOfPath, HexBytes("00 00"), 6), EFI_BUFFER_TOO_SMALL, ListAt + 4},
        Damage{"NoPathInTheList", Option(1, u"A", {}, HexBytes("7F FF 04 00")), EFI_NOT_FOUND,
               ListAt},
        // The list ends in the middle of the end node, whose bytes sit in the optional data.
        Damage{"ListCutInsideItsEndNode", Option(1, u"A", EndOfPath, {}, 3), EFI_BUFFER_TOO_SMALL,
               ListAt},
        Damage{"ListEndingBeforeItsEndNode", Option(1, u"A", Cut(DiskPath, 90), EndOfPath),
               EFI_NOT_FOUND, ListAt + 90},
        Damage{"NodeRunningPastTheList", Option(1, u"A", Cut(DiskPath, 60), DiskPath),
               EFI_BUFFER_TOO_SMALL, ListAt + 42},
        Damage{"BytesAfterTheLastPath", Option(1, u"A", Cut(DiskPath, DiskPath.size() + 2), {}),
               EFI_BUFFER_TOO_SMALL, ListAt + DiskPath.size()},
        Damage{"NodeLengthBelowItsHeader", Option(1, u"A", HexBytes("04 04 02 00 7F FF 04 00"), {}),
               EFI_BAD_BUFFER_SIZE, ListAt}));

} // namespace
