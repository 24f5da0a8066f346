// Reading the configuration file's prefix and bulletin name, with their limits.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "config/config.h"
#include "test_support.h"

namespace yestral::config {
namespace {

struct ConfigurationCase {
  const char* name;
  std::string bytes;
  std::string path;
  std::string outfile;
};

void PrintTo(const ConfigurationCase& c, std::ostream* out) { *out << c.name; }

class ReadConfigurationTest : public ::testing::TestWithParam<std::tuple<ConfigurationCase, std::size_t>> {};

TEST_P(ReadConfigurationTest, TakesBothValuesVerbatimWithinTheirLimits) {
  const auto& [c, capacity] = GetParam();
  platform::InputStream input(capacity);
  input.OpenBytes(c.bytes);
  const Configuration configuration = ReadConfiguration(input);
  EXPECT_EQ(configuration.path, c.path);
  EXPECT_EQ(configuration.outfile, c.outfile);
}

const ConfigurationCase kCases[] = {
    {"TwoLines", "C:\\DATA\\\nC:\\TODAY.TXT\n", "C:\\DATA\\", "C:\\TODAY.TXT"},
    {"LaterLinesNeverRead", "data/\nout.txt\nthird line\n", "data/", "out.txt"},
    {"SpacesKept", " data/ \n out.txt \n", " data/ ", " out.txt "},
    {"CarriageReturnsDropped", "data/\r\nout.txt\r\n", "data/", "out.txt"},
    {"LongFirstLineSpillsIntoSecondValue", std::string(30, 'p') + "\nout\n", std::string(23, 'p'),
     std::string(7, 'p')},
    {"FirstLineOfExactlyTheLimitLeavesOutfileEmpty", std::string(23, 'p') + "\nout\n", std::string(23, 'p'), ""},
    {"SecondValueCutAtItsLimit", "d/\n" + std::string(40, 'o') + "\n", "d/", std::string(31, 'o')},
    {"EmptyFile", "", "", ""},
    {"OneLineOnly", "data/", "data/", ""},
    {"EmptyFirstLine", "\nout.txt\n", "", "out.txt"},
    {"CtrlZEndsTheFile", "data/\x1a\nout.txt\n", "data/", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadConfigurationTest,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(platform::InputStream::kDefaultCapacity, 1, 4)),
                         [](const auto& test_info) {
                           return std::string(std::get<0>(test_info.param).name) + "_buffer" +
                                  std::to_string(std::get<1>(test_info.param));
                         });

#if YESTRAL_FAULT_SEAM  // faults can be injected in the test builds only
TEST(FindConfigurationTest, ReadErrorCountsAsAFileThatCannotBeOpened) {
  const testing::TempDir dir;
  dir.Write("yestral.cfg", "data/\nout.txt\n");
  const testing::ScopedCurrentDirectory cd(dir.path());
  const testing::ScopedEnvironment path("PATH", "");
  platform::InputStream input;
  platform::InjectFault(platform::Fault::kRead);
  const ConfigurationSearch failed = FindConfiguration(input);
  platform::ClearFaults();
  EXPECT_EQ(failed.place, "yestral.cfg");
  EXPECT_FALSE(failed.configuration.has_value());
  EXPECT_FALSE(input.IsOpen());
  const ConfigurationSearch read = FindConfiguration(input);
  ASSERT_TRUE(read.configuration.has_value());
  EXPECT_EQ(read.configuration->outfile, "out.txt");
}
#endif  // YESTRAL_FAULT_SEAM

}  // namespace
}  // namespace yestral::config
