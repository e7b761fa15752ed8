// The shipped driver image, as the tests that load it find it: under the source tree that ctest
// names in RC_SOURCE_DIR, at build/efi/ResultsCacheDxe.efi.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The source tree ctest names in RC_SOURCE_DIR, or an empty string when it is not set.
std::string SourceDir();
// The image's path, or an empty string when RC_SOURCE_DIR is not set.
std::string RealImagePath();

// A fixture that reads the image before each test and fails the test, naming the path and how
// to build it, when the image is missing.
class RealImageTest : public ::testing::Test {
protected:
  void SetUp() override;

  std::string ImagePath;
  std::vector<std::uint8_t> ImageBytes;
};

} // namespace testsupport
