/*
 * Feeds ParseSsrpReply hand-built datagrams and checks the names it returns, in reply order. A
 * table drives one parameterized test: SvrResp and Record build the bytes, and WithDeclaredLength
 * and Cut then make the declared length and the real size disagree. A separate test covers a
 * datagram longer than its 16-bit length field can state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "discovery/SsrpBytes.h"
#include "discovery/SsrpReply.h"

namespace torvane::discovery {
namespace {

using testing::Record;
using testing::SvrResp;

struct ReplyCase {
  const char* name;
  std::vector<std::uint8_t> datagram;
  // No value means the datagram is refused as a whole; an empty list means a valid reply that
  // names no server.
  std::optional<std::vector<std::string>> expected;
};

class SsrpReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(SsrpReplyTest, ReadsTheWellFormedRecordsInOrder) {
  EXPECT_EQ(ParseSsrpReply(GetParam().datagram), GetParam().expected);
}

// Overwrites the length field behind the first byte, low byte first: 300 (0x012C) becomes 0x2C,
// 0x01. The datagram must already hold three bytes.
std::vector<std::uint8_t> WithDeclaredLength(std::vector<std::uint8_t> datagram,
                                             std::size_t length) {
  datagram[1] = static_cast<std::uint8_t>(length & 0xFF);
  datagram[2] = static_cast<std::uint8_t>(length >> 8);
  return datagram;
}

// Leaves the length field alone, so a shortened datagram declares more than it holds.
std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> datagram, std::size_t size) {
  datagram.resize(size);
  return datagram;
}

const std::string kTwo = Record("SRV1", "MSSQLSERVER") + Record("SRV2", "SQLEXPRESS");

// The truncated case loses its last five bytes, so SRV2 has no end and only SRV1 remains. In the
// Windows-1252 case 0xD1 before an O is not valid UTF-8, so the name is converted: 0xD1 becomes C3
// 91 and 0x80 becomes E2 82 AC. A skipped record does not stop the ones after it, and duplicates
// stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, SsrpReplyTest,
    ::testing::Values(
        ReplyCase{"DefaultInstanceIsTheServerName", SvrResp(Record("SRV1", "MSSQLSERVER")),
                  std::vector<std::string>{"SRV1"}},
        ReplyCase{"NamedInstance", SvrResp(Record("SRV1", "SQLEXPRESS")),
                  std::vector<std::string>{"SRV1\\SQLEXPRESS"}},
        ReplyCase{
            "RecordsInReplyOrder",
            SvrResp(Record("B", "MSSQLSERVER") + Record("A", "I1") + Record("B", "MSSQLSERVER")),
            std::vector<std::string>{"B", "A\\I1", "B"}},
        ReplyCase{"NoRecords", SvrResp(""), std::vector<std::string>{}},
        ReplyCase{"OtherMessageType", std::vector<std::uint8_t>{0x04, 0x00, 0x00}, std::nullopt},
        ReplyCase{"ShorterThanTheHeader", std::vector<std::uint8_t>{0x05, 0x10}, std::nullopt},
        ReplyCase{"Empty", std::vector<std::uint8_t>{}, std::nullopt},
        ReplyCase{"TruncatedRecordDropped", Cut(SvrResp(kTwo), 3 + kTwo.size() - 5),
                  std::vector<std::string>{"SRV1"}},
        ReplyCase{"BytesPastTheDeclaredLengthIgnored",
                  WithDeclaredLength(SvrResp(kTwo), Record("SRV1", "MSSQLSERVER").size()),
                  std::vector<std::string>{"SRV1"}},
        ReplyCase{"RecordWithoutInstanceSkipped",
                  SvrResp("ServerName;X;IsClustered;No;;" + Record("SRV2", "MSSQLSERVER")),
                  std::vector<std::string>{"SRV2"}},
        ReplyCase{"EmptyServerNameSkipped",
                  SvrResp(Record("", "MSSQLSERVER") + Record("SRV2", "MSSQLSERVER")),
                  std::vector<std::string>{"SRV2"}},
        ReplyCase{"ControlCharacterSkipped",
                  SvrResp(Record("SR\nV", "MSSQLSERVER") + Record("SRV2", "I\x01") +
                          Record("SRV3", "MSSQLSERVER")),
                  std::vector<std::string>{"SRV3"}},
        ReplyCase{"NotUtf8IsReadAsWindows1252", SvrResp(Record("CA\xD1O\x80", "MSSQLSERVER")),
                  std::vector<std::string>{"CA\xC3\x91O\xE2\x82\xAC"}},
        ReplyCase{"Utf8Kept", SvrResp(Record("CA\xC3\x91O", "INST\xC3\x89")),
                  std::vector<std::string>{"CA\xC3\x91O\\INST\xC3\x89"}},
        ReplyCase{"EmptyValueElsewhereKeepsTheName",
                  SvrResp("ServerName;SRV1;InstanceName;MSSQLSERVER;IsClustered;No;tcp;;np;x;;"),
                  std::vector<std::string>{"SRV1"}},
        ReplyCase{"GarbageBetweenRecords",
                  SvrResp("junk;;" + Record("SRV1", "MSSQLSERVER") + "\xFF\xFE;;" +
                          Record("SRV2", "MSSQLSERVER")),
                  std::vector<std::string>{"SRV1", "SRV2"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SsrpReplyOversizedTest, ReadsNoFurtherThanTheLargestDeclaredLength) {
  std::string records;
  while (records.size() < 70000) records += Record("SRV" + std::to_string(records.size()), "I");
  std::vector<std::uint8_t> datagram = SvrResp(records);
  // If the length field could cover the whole datagram, the test would prove nothing about the
  // limit.
  ASSERT_GT(datagram.size(), 65535u + 3);
  datagram[1] = 0xFF;
  datagram[2] = 0xFF;

  const auto names = ParseSsrpReply(datagram);

  ASSERT_TRUE(names.has_value());
  std::string within(records, 0, 65535);
  std::size_t whole = 0;
  // Counts the records whose closing ;; lies within the first 65535 bytes; one cut by that limit
  // is left out. Stepping by two keeps terminators from overlapping.
  for (auto at = within.find(";;"); at != std::string::npos; at = within.find(";;", at + 2)) {
    ++whole;
  }
  EXPECT_EQ(names->size(), whole);
}

}  // namespace
}  // namespace torvane::discovery
