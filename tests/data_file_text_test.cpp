// Where the bytes of a data file stand with and without its CRs: asked in
// any order, the offsets and indexes are those a plain count of the CRs
// gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "daydata/file_scan.h"

namespace yestral::daydata {
namespace {

TEST(DataFileText, OffsetsAndIndexesInAnyOrderAreThoseACountOfTheCrsGives) {
  std::mt19937 random(5);
  for (int round = 0; round < 200; ++round) {
    std::string raw(random() % 300, 'x');
    for (char& byte : raw) {
      if (random() % 3 == 0) byte = '\r';
    }
    // For every index of the text without CRs, its offset in the raw bytes
    // (CRs right before it passed over); the end maps to the raw end.
    std::vector<std::size_t> offset_of;
    for (std::size_t at = 0; at < raw.size(); ++at) {
      if (raw[at] != '\r') offset_of.push_back(at);
    }
    offset_of.push_back(raw.size());
    const DataFileText text(raw);
    ASSERT_EQ(text.all(), std::string(offset_of.size() - 1, 'x'));
    // In order, backwards, and at random, as the checker's callers jump.
    std::vector<std::size_t> indexes(offset_of.size());
    for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
    std::vector<std::size_t> order = indexes;
    order.insert(order.end(), indexes.rbegin(), indexes.rend());
    for (int i = 0; i < 100; ++i) order.push_back(random() % indexes.size());
    for (const std::size_t index : order) {
      ASSERT_EQ(text.Offset(index), offset_of[index]) << "index " << index << " of round " << round;
    }
    std::vector<std::size_t> offsets;
    for (std::size_t offset = 0; offset <= raw.size(); ++offset) offsets.push_back(offset);
    for (int i = 0; i < 100; ++i) offsets.push_back(random() % (raw.size() + 1));
    for (const std::size_t offset : offsets) {
      // The first byte at or after `offset` that is not a CR.
      std::size_t expected = 0;
      while (offset_of[expected] < offset) ++expected;
      ASSERT_EQ(text.Index(offset), expected) << "offset " << offset << " of round " << round;
    }
  }
}

}  // namespace
}  // namespace yestral::daydata
