// The sample board's ZIP writer: each entry's CRC-32, in its local header and
// in the central directory, is the common CRC-32 of its bytes.
#include "programs/taviron-sample/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace taviron::sample {
namespace {

std::uint32_t Long(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

TEST(ZipArchive, EachEntryCarriesTheCommonCrc32OfItsBytes) {
  // The check value of CRC-32 and the CRC of nothing.
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
  ZipArchive zip;
  zip.Add("CHECK.TXT", "123456789", 0x5A21, 0x6000);
  const std::string bytes = zip.Bytes();
  ASSERT_EQ(Long(bytes, 0), 0x04034B50u);
  EXPECT_EQ(Long(bytes, 14), 0xCBF43926u);  // the local header's CRC
  const std::size_t directory = 30 + 9 + 9;
  ASSERT_EQ(Long(bytes, directory), 0x02014B50u);
  EXPECT_EQ(Long(bytes, directory + 16), 0xCBF43926u);  // the central directory's
}

}  // namespace
}  // namespace taviron::sample
