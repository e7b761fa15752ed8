// A test with a fresh simulated firmware attached to the firmware globals, that fails on a
// leaked pool block or a bad FreePool.
#pragma once

#include "sim/Firmware.h"

#include <gtest/gtest.h>

class FirmwareTest : public ::testing::Test {
protected:
  void SetUp() override { Firmware.AttachGlobals(); }
  void TearDown() override {
    EXPECT_EQ(Firmware.Pool().LiveBlockCount(), 0u) << "leaked pool blocks";
    EXPECT_TRUE(Firmware.Pool().Violations().empty())
        << ::testing::PrintToString(Firmware.Pool().Violations());
  }

  sim::Firmware Firmware;
};
