/*
 * Tests the wire-format functions directly on byte vectors, with no process or socket involved.
 * Small builders lay out LOGIN7 messages, packets and UTF-16 text as a client would, and tests
 * then pass them to the parsers whole, split at varying points, or damaged in one field. Input
 * that breaks the format must end in ProtocolError, except that a malformed SSRP request gets no
 * reply and a broken UTF-16 unit is replaced. Output built by the code under test is checked by
 * parsing it back or by comparing its bytes and text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin/Login7.h"
#include "standin/Prelogin.h"
#include "standin/ProtocolError.h"
#include "standin/RpcRequest.h"
#include "standin/SsrpProtocol.h"
#include "standin/TdsPacket.h"
#include "standin/Utf16.h"

namespace torvane::standin {
namespace {

// Writes the low byte first and drops anything above 16 bits. The vector must already reach to at
// + 1, as nothing is grown here.
void PutLe16(std::vector<std::uint8_t>& out, std::size_t at, std::size_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Low byte first, so 0x74000004 is stored as 04 00 00 74.
void PutLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

// A LOGIN7 as a client writes it: fixed part, then the variable fields in order.
std::vector<std::uint8_t> Login(const std::string& user, const std::string& password,
                                const std::string& database) {
  // The 94 bytes are the fixed part; text is appended behind them, and the pairs inside it point
  // there.
  std::vector<std::uint8_t> out(94, 0);
  PutLe32(out, 4, 0x74000004);
  PutLe32(out, 8, 4096);
  auto field = [&](std::size_t at, const std::string& text, bool obfuscate) {
    const std::u16string units = Utf8ToUtf16(text);
    // The offset is the current end, so it must be stored before the text is appended. The length
    // counts UTF-16 units, not bytes: "host" gets offset 94 and length 4 but takes 8 bytes, which
    // puts the user name at 102.
    PutLe16(out, at, out.size());
    PutLe16(out, at + 2, units.size());
    for (const char16_t unit : units) {
      for (const auto byte :
           {static_cast<std::uint8_t>(unit & 0xFF), static_cast<std::uint8_t>(unit >> 8)}) {
        // The password is altered byte by byte after encoding, so a parser has to undo this before
        // it decodes the UTF-16.
        out.push_back(obfuscate ? ObfuscatePasswordByte(byte) : byte);
      }
    }
  };
  field(36, "host", false);
  field(40, user, false);
  field(44, password, true);
  field(48, "app", false);
  field(68, database, false);
  // The total length is known only now that all fields have been appended.
  PutLe32(out, 0, static_cast<std::uint32_t>(out.size()));
  return out;
}

TEST(Login7, DecodesNamesAndUndoesThePasswordObfuscation) {
  const auto login = ParseLogin7(Login("sa", "Clave;ñ{}=1", "Torvane2k"));
  EXPECT_EQ(login.userName, "sa");
  EXPECT_EQ(login.password, "Clave;ñ{}=1");
  EXPECT_EQ(login.database, "Torvane2k");
  EXPECT_EQ(login.hostName, "host");
  EXPECT_EQ(login.appName, "app");
  EXPECT_EQ(login.tdsVersion, 0x74000004u);
  EXPECT_EQ(login.packetSize, 4096u);
}

struct Corruption {
  const char* what;
  std::size_t at;
  std::size_t value;
};

class Login7Corruptions : public ::testing::TestWithParam<Corruption> {};

TEST_P(Login7Corruptions, AreRefusedWithoutReadingOutside) {
  auto message = Login("sa", "pw", "db");
  // Overwrites two bytes of an otherwise valid login, so the refusal can only come from that one
  // field. At position 0 this is the low half of the 32-bit length, whose upper half is already
  // zero.
  PutLe16(message, GetParam().at, GetParam().value);
  EXPECT_THROW(ParseLogin7(message), ProtocolError) << GetParam().what;
}

// The intact message is 120 bytes: 94 fixed and 26 of text. A password length of 500 units would
// need 1000 bytes, and a declared length of 10 does not even cover the fixed part.
INSTANTIATE_TEST_SUITE_P(
    Fields, Login7Corruptions,
    ::testing::Values(Corruption{"user offset past the end", 40, 0xFFF0},
                      Corruption{"user length past the end", 42, 0x7FFF},
                      Corruption{"password length past the end", 46, 500},
                      Corruption{"declared length above the message", 0, 0xFFFF},
                      Corruption{"declared length below the fixed part", 0, 10}));

TEST(Login7, ShortMessageIsRefused) {
  // One byte less than the 94-byte fixed part.
  EXPECT_THROW(ParseLogin7(std::vector<std::uint8_t>(93, 0)), ProtocolError);
}

std::vector<std::uint8_t> Packet(std::uint8_t type, std::uint8_t status,
                                 const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out{type, status, 0, 0, 0, 0, 1, 0};
  out.insert(out.end(), body.begin(), body.end());
  // Filled in after the body is appended, high byte first and with the 8 header bytes included: a
  // body of 3 gives 0 and 11.
  out[2] = static_cast<std::uint8_t>(out.size() >> 8);
  out[3] = static_cast<std::uint8_t>(out.size() & 0xFF);
  return out;
}

TEST(TdsMessageAssembler, JoinsPacketsAndSurvivesAnySplitOfTheStream) {
  // Status 0 says that more packets follow and 1 marks the last, so these two packets form one
  // message of five bytes.
  auto stream = Packet(0x01, 0x00, {1, 2, 3});
  const auto last = Packet(0x01, 0x01, {4, 5});
  stream.insert(stream.end(), last.begin(), last.end());
  const auto attention = Packet(0x06, 0x01, {});
  stream.insert(stream.end(), attention.begin(), attention.end());
  // The stream is 11 + 10 + 8 = 29 bytes. Cuts from 0 to 29 fall inside headers, inside bodies and
  // on packet borders, and include an empty first or second part.
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    TdsMessageAssembler assembler;
    assembler.Feed(std::span(stream).first(cut));
    assembler.Feed(std::span(stream).subspan(cut));
    const auto batch = assembler.Next();
    ASSERT_TRUE(batch) << cut;
    EXPECT_EQ(batch->type, 0x01);
    EXPECT_EQ(batch->payload, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    const auto cancel = assembler.Next();
    ASSERT_TRUE(cancel) << cut;
    EXPECT_EQ(cancel->type, 0x06);
    // Both messages have been taken, so neither a further message nor leftover bytes may remain.
    EXPECT_FALSE(assembler.Next());
    EXPECT_FALSE(assembler.HasPartial());
  }
}

TEST(TdsMessageAssembler, RefusesImpossibleHeaders) {
  TdsMessageAssembler belowHeader;
  // The announced length of 4 is smaller than the 8-byte header that carries it.
  EXPECT_THROW(belowHeader.Feed(std::vector<std::uint8_t>{1, 1, 0, 4, 0, 0, 0, 0}), ProtocolError);
  TdsMessageAssembler mixedTypes;
  // Status 0 leaves this message open, so the next packet has to continue it with the same type.
  mixedTypes.Feed(Packet(0x01, 0x00, {1}));
  EXPECT_THROW(mixedTypes.Feed(Packet(0x10, 0x01, {2})), ProtocolError);
  // The limit applies to the joined message: 10 bytes still fit into 16, but the second packet
  // would make it 20.
  TdsMessageAssembler tooLarge(16);
  tooLarge.Feed(Packet(0x01, 0x00, std::vector<std::uint8_t>(10, 0)));
  EXPECT_THROW(tooLarge.Feed(Packet(0x01, 0x00, std::vector<std::uint8_t>(10, 0))), ProtocolError);
}

TEST(Packetize, SplitsAtThePacketSizeAndMarksOnlyTheLastPacket) {
  const std::vector<std::uint8_t> payload(1500, 7);
  const auto bytes = Packetize(TdsPacketType::TabularResult, payload, 512, 51);
  TdsMessageAssembler assembler;
  assembler.Feed(bytes);
  const auto message = assembler.Next();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->payload, payload);
  // A packet of 512 bytes holds 504 of payload, so 1500 splits into 504, 504 and 492, which makes
  // three headers.
  EXPECT_EQ(bytes.size(), payload.size() + 3 * kTdsHeaderSize);
  // The first packet must not be marked as last. If an earlier packet were, the assembler would
  // have returned a shorter payload above.
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2] << 8 | bytes[3], 512);
}

TEST(Prelogin, AnswerSaysEncryptionIsNotSupported) {
  const auto answer = BuildPreloginResponse(kEncryptNotSupported);
  // The option table is walked like a client's request; the ENCRYPTION option (1) holds 2.
  ASSERT_EQ(ParsePrelogin(answer).encryption, kEncryptNotSupported);
  // The option claims one byte at offset 64 of a message that is 6 bytes long.
  EXPECT_THROW(ParsePrelogin(std::vector<std::uint8_t>{0x01, 0x00, 0x40, 0x00, 0x01, 0xFF}),
               ProtocolError);
  // The table breaks off in the middle of an entry, with no 0xFF to end it.
  EXPECT_THROW(ParsePrelogin(std::vector<std::uint8_t>{0x00, 0x00}), ProtocolError);
}

TEST(Utf16, RoundTripsAndReplacesBrokenInput) {
  // The last character lies outside the 16-bit range, so it also covers a surrogate pair.
  const std::string text = "Año €𝄞";
  const std::u16string units = Utf8ToUtf16(text);
  std::vector<std::uint8_t> bytes;
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  EXPECT_EQ(Utf16LeToUtf8(bytes), text);
  // A lone high surrogate becomes U+FFFD, and the A after it is kept. The expected text is two
  // literals because \xBD directly followed by A would be read as one longer hex escape.
  EXPECT_EQ(Utf16LeToUtf8(std::vector<std::uint8_t>{0x00, 0xD8, 0x41, 0x00}),
            "\xEF\xBF\xBD"
            "A");
  // A single byte left over at the end is replaced as well, not dropped.
  EXPECT_EQ(Utf16LeToUtf8(std::vector<std::uint8_t>{0x41}), "\xEF\xBF\xBD");
}

// Drops the type byte and the two length bytes, so the datagram must have at least three.
std::string Text(const SsrpReply& reply) {
  return std::string(reply.datagram.begin() + 3, reply.datagram.end());
}

TEST(Ssrp, EachServerAnswersWithAllItsInstances) {
  // The default instance has no port of its own and is reported with the 1433 passed below, while
  // SQLEXPRESS keeps its 1500.
  const std::vector<SsrpServer> servers{
      {"SRV1", 0, {SsrpInstance{}, SsrpInstance{"SQLEXPRESS", "15.0.2000.5", 1500, false}}},
      {"SRV2", 250, {SsrpInstance{}}}};
  const auto replies = BuildSsrpReplies(std::vector<std::uint8_t>{kClntBcastEx}, servers, 1433);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(
      Text(replies[0]),
      "ServerName;SRV1;InstanceName;MSSQLSERVER;IsClustered;No;Version;16.0.1000.6;tcp;1433;;"
      "ServerName;SRV1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;1500;;");
  EXPECT_EQ(replies[0].datagram[0], kSvrResp);
  // The length is stored low byte first and counts the text without the three bytes before it.
  EXPECT_EQ(replies[0].datagram[1] | replies[0].datagram[2] << 8, Text(replies[0]).size());
  EXPECT_EQ(replies[1].delayMs, 250);
}

TEST(Ssrp, InstanceRequestGetsOnlyThatInstance) {
  const std::vector<SsrpServer> servers{
      {"SRV1", 0, {SsrpInstance{}, SsrpInstance{"SQLEXPRESS", "15.0.2000.5", 1500, false}}}};
  // The small letters check that the name is matched without regard to case; the reply uses the
  // configured spelling.
  const std::vector<std::uint8_t> request{
      kClntUcastInst, 's', 'q', 'l', 'e', 'x', 'p', 'r', 'e', 's', 's', 0};
  const auto replies = BuildSsrpReplies(request, servers, 1433);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(
      Text(replies[0]),
      "ServerName;SRV1;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;1500;;");
}

class SsrpMalformed : public ::testing::TestWithParam<std::vector<std::uint8_t>> {};

TEST_P(SsrpMalformed, EarnsNoReply) {
  const std::vector<SsrpServer> servers{{"SRV1", 0, {SsrpInstance{}}}};
  EXPECT_TRUE(BuildSsrpReplies(GetParam(), servers, 1433).empty());
  EXPECT_EQ(SsrpRequestName(GetParam()), "");
}

// These are an empty request, a surplus byte after a one-byte request, a name without its closing
// zero, an unknown kind, and a long name that is never terminated.
INSTANTIATE_TEST_SUITE_P(Requests, SsrpMalformed,
                         ::testing::Values(std::vector<std::uint8_t>{},
                                           std::vector<std::uint8_t>{0x02, 0x00},
                                           std::vector<std::uint8_t>{0x04, 'x'},
                                           std::vector<std::uint8_t>{0x05},
                                           std::vector<std::uint8_t>(40, 0x04)));

}  // namespace
}  // namespace torvane::standin

namespace torvane::standin {
namespace {

// Takes two digits per byte; a single digit left at the end is ignored.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Adds neither a length nor a terminator; the caller writes those where the format needs them.
void AppendUtf16(std::vector<std::uint8_t>& out, const std::string& text) {
  for (const char16_t unit : Utf8ToUtf16(text)) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
}

// sp_prepexec as the FreeTDS ODBC driver sent it for "sp_databases" (headers stripped):
// @handle int OUTPUT (null), @params ntext (null), @stmt ntext.
const char* const kPrepExec =
    "ffff0d0000000001260400000063000000000904d00034ffffffff000063180000000904d0003418000000"
    "730070005f00640061007400610062006100730065007300";

TEST(ParseRpc, DecodesTheDriversPreparedCall) {
  const auto call = ParseRpc(FromHex(kPrepExec));
  EXPECT_EQ(call.procId, 13);
  // The call carries only the number 13, which has to map back to the procedure name.
  EXPECT_EQ(ProcedureNameForId(call.procId), "sp_prepexec");
  ASSERT_EQ(call.parameters.size(), 3u);
  EXPECT_TRUE(call.parameters[0].output);
  EXPECT_TRUE(call.parameters[0].isNull);
  EXPECT_TRUE(call.parameters[1].isNull);
  EXPECT_EQ(call.parameters[2].text, "sp_databases");
}

TEST(ParseRpc, NamedSystemProcedureAndPartiallyLengthPrefixedText) {
  std::vector<std::uint8_t> message{13, 0};  // name length in characters
  AppendUtf16(message, "SP_EXECUTESQL");
  message.insert(message.end(), {0, 0});  // option flags
  // @stmt nvarchar(max): total length, two chunks, terminator.
  message.insert(message.end(), {0, 0, 0xE7, 0xFF, 0xFF, 0x09, 0x04, 0xD0, 0x00, 0x34});
  // The total of 12 bytes is followed by chunks of 6, each holding three UTF-16 units; a chunk
  // length of 0 ends the value. The border falls inside the word EXEC, so the chunks must be
  // joined without a gap.
  message.insert(message.end(), {12, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0});
  AppendUtf16(message, "EXE");
  message.insert(message.end(), {6, 0, 0, 0});
  AppendUtf16(message, "C x");
  message.insert(message.end(), {0, 0, 0, 0});
  // @n int = -2
  message.insert(message.end(), {0, 0, 0x26, 4, 4, 0xFE, 0xFF, 0xFF, 0xFF});
  const auto call = ParseRpc(message);
  // A well-known procedure called by name is turned into its number and the name left empty, so
  // both ways of calling look alike afterwards. The capitals show that case does not matter.
  EXPECT_EQ(call.procId, 10);
  EXPECT_TRUE(call.procName.empty());
  ASSERT_EQ(call.parameters.size(), 2u);
  EXPECT_EQ(call.parameters[0].text, "EXEC x");
  EXPECT_EQ(call.parameters[1].integer, -2);
}

TEST(ParseRpc, LengthsOutsideTheMessageAndUnknownTypes) {
  auto cut = FromHex(kPrepExec);
  // Cuts into the last text while its stated length stays the same.
  cut.resize(cut.size() - 3);
  EXPECT_THROW(ParseRpc(cut), ProtocolError);
  // This message ends right after the type byte, and the next announces a name of 5 characters
  // without any following.
  EXPECT_THROW(ParseRpc(FromHex("ffff0a000000000026")), ProtocolError);
  EXPECT_THROW(ParseRpc(FromHex("0500")), ProtocolError);
  // The unknown type raises its own exception, which keeps a call that is merely unsupported apart
  // from broken framing.
  EXPECT_THROW(ParseRpc(FromHex("ffff0a0000000000f1")), UnsupportedRpc);
}

}  // namespace
}  // namespace torvane::standin
