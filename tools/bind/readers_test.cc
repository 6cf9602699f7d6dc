#include "tools/bind/readers.h"

#include <gtest/gtest.h>

#include <string>

namespace quire {
namespace {

TEST(ReaderProcessorTest, TakesTheNamesDistributionsAndUnameUse) {
  const struct {
    const char* Name;
    const char* Processor;
  } cases[] = {
      {"x86_64", "x86_64"},
      {"amd64", "x86_64"},
      {"aarch64", "aarch64"},
      {"arm64", "aarch64"},
      {"armhf", "armhf"},
      {"armv7l", "armhf"},
      {"armv8l", "armhf"},
      {"riscv64", "riscv64"},
      // Not processors there are readers for, or not their names as given.
      {"i386", ""},
      {"armel", ""},
      {"ARM64", ""},
      {"x86_64/", ""},
      {"../readers/x86_64", ""},
      {".", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Processor, ReaderProcessor(c.Name));
  }
}

}  // namespace
}  // namespace quire
