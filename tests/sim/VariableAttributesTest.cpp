// The simulated SetVariable keeps the attribute rules of UEFI variables: a variable is rewritten,
// or deleted by a write of no data, only with its own attributes; a write with no access
// attributes deletes a variable of any attributes; runtime access needs boot-service access.
#include "sim/Firmware.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Seeding, the call and the lookup all use this GUID with the name Var; a mismatch in either would
// make Find miss the variable and look like a deletion.
const EFI_GUID Vendor = {0x0BADF00D, 0x1234, 0x5678, {9, 8, 7, 6, 5, 4, 3, 2}};
constexpr UINT32 NvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
constexpr UINT32 NvBsRt = NvBs | EFI_VARIABLE_RUNTIME_ACCESS;

// One SetVariable call with the store's state before and after it. Rows fill the fields by
// position, so the order of the fields is part of the table. DataAfter counts only when
// AttributesAfter is set; rows that end with no variable leave it empty.
struct WriteCase {
  const char *Name;
  std::optional<UINT32> ExistingAttributes; // none: no variable yet
  UINT32 Attributes;
  UINTN DataSize;
  EFI_STATUS Expected;
  std::optional<UINT32> AttributesAfter; // none: no variable afterwards
  sim::Bytes DataAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriteCase; otherwise a failure would print the raw bytes of the struct.
void PrintTo(const WriteCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

// Differs from Written in length and in every byte, so a write that kept the old length would show
// as a third byte, 0xB2.
const sim::Bytes Before = {0xB0, 0xB1, 0xB2};
// Rows pass a DataSize of 0 or 2; a larger one would let the service read past this array.
const UINT8 Written[2] = {0x71, 0x72};
const sim::Bytes AfterWrite = {0x71, 0x72};

class SetVariableAttributes : public ::testing::TestWithParam<WriteCase> {};

// The earlier variable is put straight into the store, so the starting state does not depend on
// the SetVariable under test.
TEST_P(SetVariableAttributes, FollowTheVariableRules) {
  const WriteCase &Case = GetParam();
  sim::VariableStore Store;
  if (Case.ExistingAttributes) {
    Store.Put({u"Var", Vendor, *Case.ExistingAttributes, Before});
  }
  sim::Firmware Fw(Store);
  // A DataSize of 0 goes with a null pointer. The row that writes two bytes with only the
  // non-volatile attribute passes real data, so its deletion can come only from the missing access
  // attributes.
  EXPECT_EQ(Fw.SystemTable()->RuntimeServices->SetVariable(u"Var", &Vendor, Case.Attributes,
                                                           Case.DataSize,
                                                           Case.DataSize == 0 ? nullptr : Written),
            Case.Expected);
  const sim::Variable *After = Store.Find(u"Var", Vendor);
  // Fatal on purpose: if a variable remained where none was expected, the next check would
  // dereference an empty optional.
  ASSERT_EQ(After != nullptr, Case.AttributesAfter.has_value());
  if (After != nullptr) {
    // A refused write must leave both parts alone: a runtime write over an NvBs variable still
    // finds NvBs and the three bytes of Before.
    EXPECT_EQ(After->Attributes, *Case.AttributesAfter);
    EXPECT_EQ(After->Data, Case.DataAfter);
  }
}

// The row names become test name suffixes, so they must be unique and hold only letters, digits
// and underscores. The row for runtime access without boot-service access starts with no variable,
// so its refusal cannot come from a mismatch with existing attributes.
INSTANTIATE_TEST_SUITE_P(
    Writes, SetVariableAttributes,
    ::testing::Values(WriteCase{"AWriteWithTheSameAttributesReplacesTheData", NvBs, NvBs, 2,
                                EFI_SUCCESS, NvBs, AfterWrite},
                      WriteCase{"AWriteOverARuntimeVariableWithOtherAttributesIsRefused", NvBsRt,
                                NvBs, 2, EFI_INVALID_PARAMETER, NvBsRt, Before},
                      WriteCase{"ARuntimeWriteOverABootServiceVariableIsRefused", NvBs, NvBsRt, 2,
                                EFI_INVALID_PARAMETER, NvBs, Before},
                      WriteCase{"ADeleteWithTheSameAttributesDeletes",
                                NvBsRt,
                                NvBsRt,
                                0,
                                EFI_SUCCESS,
                                std::nullopt,
                                {}},
                      WriteCase{"ADeleteWithOtherAccessAttributesIsRefused", NvBsRt, NvBs, 0,
                                EFI_INVALID_PARAMETER, NvBsRt, Before},
                      WriteCase{"ADeleteWithNoAttributesReachesAnyVariable",
                                NvBsRt,
                                0,
                                0,
                                EFI_SUCCESS,
                                std::nullopt,
                                {}},
                      WriteCase{"AWriteWithNoAccessAttributesDeletesWhateverItsData",
                                NvBsRt,
                                EFI_VARIABLE_NON_VOLATILE,
                                2,
                                EFI_SUCCESS,
                                std::nullopt,
                                {}},
                      WriteCase{"ADeleteOfAMissingVariableIsNotFound",
                                std::nullopt,
                                0,
                                0,
                                EFI_NOT_FOUND,
                                std::nullopt,
                                {}},
                      WriteCase{"RuntimeAccessWithoutBootServiceAccessIsRefused",
                                std::nullopt,
                                EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_RUNTIME_ACCESS,
                                2,
                                EFI_INVALID_PARAMETER,
                                std::nullopt,
                                {}},
                      WriteCase{"ANewVariableTakesTheAttributesWritten", std::nullopt, NvBsRt, 2,
                                EFI_SUCCESS, NvBsRt, AfterWrite}),
    [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
