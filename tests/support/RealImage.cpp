// Finds and reads the driver image for the image-level tests.
#include "support/RealImage.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testsupport {

std::string SourceDir() {
  const char *Folder = std::getenv("RC_SOURCE_DIR");
  return Folder != nullptr ? Folder : "";
}

std::string RealImagePath() {
  const std::string Folder = SourceDir();
  return Folder.empty() ? Folder : Folder + "/build/efi/ResultsCacheDxe.efi";
}

void RealImageTest::SetUp() {
  ImagePath = RealImagePath();
  // A failed ASSERT returns from SetUp, and the test body is then skipped.
  ASSERT_FALSE(ImagePath.empty()) << "RC_SOURCE_DIR is not set: run these tests through ctest";
  std::ifstream Stream(ImagePath, std::ios::binary);
  ASSERT_TRUE(Stream) << "the driver image " << ImagePath
                      << " is missing: build it with `make image` (or run `make test`)";
  // Stream buffer iterators copy every byte, whitespace included.
  ImageBytes.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
  ASSERT_FALSE(ImageBytes.empty()) << ImagePath << " is empty";
}

} // namespace testsupport
