// brevimo otp new, show and import, end to end: the files that hold
// secrets (created new, mode 0600, replaced only with --force and in one
// step), failed runs that remove their own files and nothing else, the
// round trip enrol, PNG, zbarimg, import, code, and the refused URIs and
// secrets.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "brevimo/otp.h"
#include "support/test_support.h"
#include "tool/tool_test_support.h"

namespace {

namespace fs = std::filesystem;
using brevimo_tool_test::Args;
using brevimo_tool_test::Concat;
using brevimo_tool_test::kTool;
using brevimo_tool_test::kToolHasQr;
using brevimo_tool_test::kZbarimg;
using brevimo_tool_test::Lines;
using brevimo_tool_test::ProcessResult;
using brevimo_tool_test::ToolTest;

const Args kNew = {"otp", "new", "--issuer", "PT Brevimo", "--account", "dir.exec@brevimo.co.id"};

// Png adds "--png FILE" where this build makes QR codes.
Args Png(Args args, const std::string& file) {
  if (kToolHasQr) args.insert(args.end(), {"--png", file});
  return args;
}

class OtpEnrolmentTest : public ToolTest {
 protected:
  // ExpectOwnerOnly checks that |name| is a regular file that only its
  // owner can read or write, where files have such modes.
  void ExpectOwnerOnly(const std::string& name) const {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(Path(name), error);
    EXPECT_TRUE(fs::is_regular_file(status)) << name;
    if (!brevimo_test::kHasOwnersAndModes) return;
    EXPECT_EQ(status.permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << name;
  }

  // RecordOf reads the enrolment record |name| holds: one line, the key
  // URI.
  brevimo::otp::KeyUri RecordOf(const std::string& name) const {
    const std::string text = Read(name);
    EXPECT_TRUE(!text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1)
        << name << ": " << text;
    std::string error;
    const std::optional<brevimo::otp::KeyUri> key =
        brevimo::otp::parse_key_uri(text.substr(0, text.size() - 1), &error);
    EXPECT_TRUE(key.has_value()) << name << ": " << error;
    return key.value_or(brevimo::otp::KeyUri{});
  }

  // SecretOf returns the Base32 secret of the record |name|, checking it:
  // canonical Base32 for 160 bits.
  std::string SecretOf(const std::string& name) const {
    const std::string secret = RecordOf(name).secret;
    const std::optional<std::vector<std::uint8_t>> bytes = brevimo::otp::base32_decode(secret);
    EXPECT_TRUE(bytes && bytes->size() == 20) << secret;
    return secret;
  }
};

TEST_F(OtpEnrolmentTest, SecretFilesAreNewAndTheirOwnersAlone) {
  const ProcessResult made = Run(Png(Concat(kNew, {"--secret-file", "dir.secret"}), "enrol.png"));
  ASSERT_EQ(made.exit_status, 0) << made.err;
  const std::string secret = SecretOf("dir.secret");
  ExpectOwnerOnly("dir.secret");
  if (kToolHasQr) {
    ExpectOwnerOnly("enrol.png");
  }
  // The record went to the file: the output starts with the URI, which
  // holds the secret, the record itself, and shows no secret line of its
  // own.
  const std::vector<std::string> lines = Lines(made.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("uri: " + Read("dir.secret"), lines[0] + "\n");
  EXPECT_EQ(
      lines[0].rfind(
          "uri: otpauth://totp/PT%20Brevimo:dir.exec%40brevimo.co.id?secret=" + secret + "&", 0),
      0u)
      << lines[0];

  // Taken paths are refused at once, and left as they were.
  const std::string png_before = Read("enrol.png");
  std::vector<Args> taken = {Concat(kNew, {"--secret-file", "dir.secret"}),
                             Concat(kNew, {"--secret-file", "x", "--png", "x"})};
  if (kToolHasQr) {
    taken.push_back(Png(Concat(kNew, {"--secret-file", "other.secret"}), "enrol.png"));
  }
  for (const Args& args : taken) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ProcessResult refused = Run(args);
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("brevimo: ", 0), 0u) << refused.err;
  }
  EXPECT_EQ(SecretOf("dir.secret"), secret);
  EXPECT_EQ(Read("enrol.png"), png_before);
  EXPECT_FALSE(Exists("other.secret"));
  EXPECT_FALSE(Exists("x"));

  // --force replaces them, in one step, still for the owner alone.
  ASSERT_TRUE(brevimo_test::WriteFile(Path("old.secret"), "old\n"));
  // A secret file is never '-', which is standard input elsewhere.
  const ProcessResult dash = Run(Concat(kNew, {"--secret-file", "-"}));
  EXPECT_EQ(dash.exit_status, 2);
  EXPECT_EQ(dash.out, "");
  EXPECT_NE(dash.err.find("--secret-file -: a secret is written to a file"), std::string::npos)
      << dash.err;
  EXPECT_FALSE(Exists("-"));
  if (brevimo_test::kHasOwnersAndModes) {
    fs::permissions(Path("old.secret"), fs::perms::all);  // readable by everyone before
  }
  const ProcessResult forced = Run(Concat(kNew, {"--secret-file", "dir.secret", "--force"}));
  ASSERT_EQ(forced.exit_status, 0) << forced.err;
  EXPECT_NE(SecretOf("dir.secret"), secret);
  EXPECT_EQ(Run(Concat(kNew, {"--secret-file=old.secret", "--force"})).exit_status, 0);
  ExpectOwnerOnly("old.secret");
  std::vector<std::string> expected = {"dir.secret", "old.secret"};
  if (kToolHasQr) expected.insert(expected.begin() + 1, "enrol.png");
  EXPECT_EQ(Names(), expected) << "no temporary file is left";
}

TEST_F(OtpEnrolmentTest, LinksAreNeverWrittenThrough) {
  if (!brevimo_test::kHasSymbolicLinks) GTEST_SKIP() << "no symbolic links to test here";
  std::error_code error;
  fs::create_symlink("target.secret", Path("dangling.secret"), error);
  ASSERT_FALSE(error) << error.message();
  Write("kept.txt", "kept\n");
  fs::create_symlink("kept.txt", Path("link.secret"), error);
  ASSERT_FALSE(error) << error.message();
  for (const char* link : {"dangling.secret", "link.secret"}) {
    const ProcessResult refused = Run(Concat(kNew, {"--secret-file", link}));
    EXPECT_EQ(refused.exit_status, 2) << link;
    EXPECT_NE(refused.err.find(std::string(link) + ": File exists"), std::string::npos)
        << refused.err;
  }
  EXPECT_FALSE(Exists("target.secret"));
  EXPECT_EQ(Read("kept.txt"), "kept\n");
  // --force replaces the link itself; what it pointed to stays as it was.
  ASSERT_EQ(Run(Concat(kNew, {"--secret-file", "link.secret", "--force"})).exit_status, 0);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("link.secret"))));
  ExpectOwnerOnly("link.secret");
  EXPECT_EQ(Read("kept.txt"), "kept\n");
  // Anything but a file or a link is refused even then.
  fs::create_directory(Path("folder"));
  const ProcessResult folder = Run(Concat(kNew, {"--secret-file", "folder", "--force"}));
  EXPECT_EQ(folder.exit_status, 2);
  EXPECT_NE(folder.err.find("folder: not a regular file"), std::string::npos) << folder.err;
  EXPECT_TRUE(fs::is_empty(Path("folder")));
}

TEST_F(OtpEnrolmentTest, FailedRunsRemoveTheirOwnFilesAndNothingElse) {
  Write("old.secret", "old\n");
  const std::optional<std::string> full = brevimo_test::FullDevicePath();
  // A device where every write fails: as the PNG (never replaced, with or
  // without --force), or as standard output.
  if (full) {
    for (const Args& extra : {Args{}, Args{"--force"}}) {
      const ProcessResult device =
          Run(Concat(kNew, Concat({"--secret-file", "new.secret", "--png", *full}, extra)));
      EXPECT_EQ(device.exit_status, 2) << device.err;
      EXPECT_EQ(device.out, "");
      std::error_code error;
      EXPECT_TRUE(fs::is_character_file(fs::symlink_status(*full, error)))
          << *full << " is still the device";
    }
    // The URI and the QR code are shown only once the files are in place:
    // output that fails after that leaves them, and says where they are.
    brevimo_test::ProcessOptions to_full;
    to_full.stdout_path = *full;
    const ProcessResult result = Run(Concat(kNew, {"--secret-file", "kept.secret"}), "", to_full);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find("standard output could not be written, but the files are in "
                              "place: 'brevimo otp show --secret-file kept.secret' shows the "
                              "enrolment again"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("cannot write standard output"), std::string::npos) << result.err;
    EXPECT_EQ(Run({"otp", "show", "--secret-file", "kept.secret"}).exit_status, 0);
    Remove("kept.secret");
  }
  // A disk that fills up while the files are written (a file-size limit):
  // the record fits, the PNG does not. Nothing is shown: no secret goes to
  // the screen that no file keeps.
  if (kToolHasQr) {
    const std::optional<int> status = brevimo_test::RunWithFileSizeLimit(200, [this] {
      const ProcessResult result =
          Run(Concat(kNew, {"--secret-file", "new.secret", "--png", "new.png"}));
      return result.out.empty() ? result.exit_status : 99;
    });
    if (status) {
      EXPECT_EQ(*status, 2) << "99: the URI was printed";
    }
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"old.secret"});
  EXPECT_EQ(Read("old.secret"), "old\n");
}

TEST_F(OtpEnrolmentTest, EnrolImportAndCodeRoundTrip) {
  if (!kToolHasQr) GTEST_SKIP() << "this build has no QR codes; the round trip is skipped";
  SKIP_WITHOUT_PEER(kZbarimg, "zbarimg");
  const Args enrol = Concat(kNew, {"--algorithm", "sha512", "--digits", "8", "--period", "60"});
  ASSERT_EQ(Run(Concat(enrol, {"--secret-file", "enrolled", "--png", "enrol.png"})).exit_status, 0);
  // The PNG on standard output is the same kind of image.
  const ProcessResult piped = Run(Concat(enrol, {"--secret-file", "piped", "--png", "-"}));
  ASSERT_EQ(piped.exit_status, 0) << piped.err;
  ASSERT_EQ(piped.out.substr(1, 3), "PNG");
  Write("piped.png", piped.out);

  for (const auto& [image, secret] : {std::pair{"enrol.png", "enrolled"}, {"piped.png", "piped"}}) {
    SCOPED_TRACE(image);
    const ProcessResult uri = RunPeer(kZbarimg, {"--quiet", "--raw", image});
    ASSERT_EQ(uri.exit_status, 0) << uri.err;
    const std::string imported = std::string("imported-") + secret;
    const ProcessResult result = Run({"otp", "import", "--secret-file", imported}, uri.out);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(result.out,
              "issuer: PT Brevimo\naccount: dir.exec@brevimo.co.id\nalgorithm: SHA512\n"
              "digits: 8\nperiod: 60\n");
    EXPECT_EQ(Read(imported), Read(secret));
    ExpectOwnerOnly(imported);
    const Args code = {"--algorithm", "sha512", "--digits", "8",
                       "--period",    "60",     "--time",   "@1700000000"};
    EXPECT_EQ(Run(Concat({"otp", "code", "--secret-file", imported}, code)).out,
              Run(Concat({"otp", "code", "--secret-file", secret}, code)).out);
  }
}

TEST_F(OtpEnrolmentTest, ImportWritesARecordOrNothing) {
  // 160, 80 and 8 bits; RFC 4226's test secret is the first.
  const std::string k160 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
  const std::string k80 = "JBSWY3DPEHPK3PXP";
  static const struct {
    std::string uri;
    int status;
    std::string out;     // on success
    std::string record;  // on success
    const char* error;   // a part of standard error; "" for none at all
  } kCases[] = {
      {"otpauth://hotp/Veltaro:hr?secret=" + k160 + "&counter=41&digits=7\n", 0,
       "issuer: Veltaro\naccount: hr\nalgorithm: SHA1\ndigits: 7\ncounter: 41\n",
       "otpauth://hotp/Veltaro:hr?secret=" + k160 +
           "&issuer=Veltaro&algorithm=SHA1&digits=7&counter=41\n",
       ""},
      // No issuer anywhere: no issuer line, and a record without one.
      {"otpauth://totp/alice?secret=" + k160 + "\n", 0,
       "account: alice\nalgorithm: SHA1\ndigits: 6\nperiod: 30\n",
       "otpauth://totp/alice?secret=" + k160 + "&algorithm=SHA1&digits=6&period=30\n", ""},
      // The settings beside the secret are kept: they make the codes. An
      // issuer with ':' stays a parameter, so that the label reads back.
      {"otpauth://totp/bob?secret=" + k160.substr(0, 16) +
           "&issuer=ACME%3ALab&algorithm=SHA256&digits=8&period=60\n",
       0, "issuer: ACME:Lab\naccount: bob\nalgorithm: SHA256\ndigits: 8\nperiod: 60\n",
       "otpauth://totp/bob?secret=" + k160.substr(0, 16) +
           "&issuer=ACME%3ALab&algorithm=SHA256&digits=8&period=60\n",
       "warning: the URI: the secret has 80 bits"},
      // What apps put in their URIs to show the entry is ignored, with a note.
      {"otpauth://totp/ACME:alice?secret=" + k160 +
           "&issuer=ACME&image=https%3A%2F%2Facme.example%2Flogo.png&lock=false\n",
       0, "issuer: ACME\naccount: alice\nalgorithm: SHA1\ndigits: 6\nperiod: 30\n",
       "otpauth://totp/ACME:alice?secret=" + k160 +
           "&issuer=ACME&algorithm=SHA1&digits=6&period=30\n",
       "note: ignored the parameter 'lock', which only changes how an app shows the entry"},
      // 80 to 127 bits are taken, with a warning; fewer are refused.
      {"otpauth://totp/alice?secret=" + k80 + "\n", 0,
       "account: alice\nalgorithm: SHA1\ndigits: 6\nperiod: 30\n",
       "otpauth://totp/alice?secret=" + k80 + "&algorithm=SHA1&digits=6&period=30\n",
       "warning: the URI: the secret has 80 bits; RFC 4226 asks for at least 128"},
      {"otpauth://totp/a?secret=AA\n", 2, "", "",
       "the URI: the secret has 8 bits, too few to be a key"},
      {"otpauth://totp/a?secret=JBSWY3DPEHPK3PX\n", 2, "", "", "the secret has 72 bits, too few"},
      {"otpauth://totp/a?secret=" + k160 + "&digits=10\n", 2, "", "", "parameter 'digits'"},
      // An unknown parameter that is a plain word is named, never its value.
      {"otpauth://totp/a?secret=" + k160 + "&colour=red\n", 2, "", "",
       "unknown parameter 'colour', the 2nd"},
      {"otpauth://totp/a?secret=" + k160 + "&Colour2=red\n", 2, "", "",
       "unknown parameter, the 2nd (not shown"},
      // A label that would reach the terminal as a control.
      {"otpauth://totp/ACME%9B2J:a?secret=" + k160 + "\n", 2, "", "",
       "the label is not UTF-8 text"},
      {"otpauth://totp/a?issuer=%C2%9B&secret=" + k160 + "\n", 2, "", "", "parameter 'issuer'"},
      {"https://example.com/\n", 2, "", "", "not an otpauth:// URI"},
      {"", 2, "", "", "nothing on standard input"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.uri);
    const ProcessResult result = Run({"otp", "import", "--secret-file", "s"}, c.uri);
    EXPECT_EQ(result.exit_status, c.status) << result.err;
    if (*c.error == '\0') {
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    }
    if (c.status == 0) {
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(Read("s"), c.record);
      ExpectOwnerOnly("s");
      Remove("s");
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_FALSE(Exists("s"));
    }
  }
  // The record is the file, never '-'.
  const ProcessResult dash =
      Run({"otp", "import", "--secret-file", "-"}, "otpauth://totp/a?secret=" + k160 + "\n");
  EXPECT_EQ(dash.exit_status, 2);
  EXPECT_NE(dash.err.find("--secret-file -: a secret is written to a file"), std::string::npos);
  EXPECT_TRUE(Names().empty());
}

// An authenticator's export, made here by the wire format's rules
// (protocol buffers: a key varint (number << 3 | wire type), then a varint,
// or a length and bytes), in standard base64, percent-encoded.
std::string Varint(std::uint64_t value) {
  std::string bytes;
  do {
    const auto low = static_cast<char>(value & 0x7fu);
    value >>= 7;
    bytes += static_cast<char>(low | (value != 0 ? 0x80 : 0));
  } while (value != 0);
  return bytes;
}
std::string NumberField(std::uint64_t number, std::uint64_t value) {
  return Varint(number << 3) + Varint(value);
}
std::string BytesField(std::uint64_t number, const std::string& bytes) {
  return Varint(number << 3 | 2) + Varint(bytes.size()) + bytes;
}

struct Account {
  // Algorithm 1 is SHA-1, digits 1 six, type 2 TOTP; 0 leaves each unsaid.
  Account(std::string secret_bytes, std::string account_name, std::string account_issuer = "",
          std::uint64_t algorithm_number = 1, std::uint64_t digits_number = 1,
          std::uint64_t type_number = 2, std::uint64_t counter_value = 0)
      : secret(std::move(secret_bytes)),
        name(std::move(account_name)),
        issuer(std::move(account_issuer)),
        algorithm(algorithm_number),
        digits(digits_number),
        type(type_number),
        counter(counter_value) {}
  std::string secret;
  std::string name;
  std::string issuer;
  std::uint64_t algorithm;
  std::uint64_t digits;
  std::uint64_t type;
  std::uint64_t counter;
};

std::string AccountMessage(const Account& account) {
  return BytesField(1, account.secret) + BytesField(2, account.name) +
         BytesField(3, account.issuer) + NumberField(4, account.algorithm) +
         NumberField(5, account.digits) + NumberField(6, account.type) +
         NumberField(7, account.counter);
}

std::string ExportUri(const std::string& payload) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (std::size_t i = 0; i < payload.size(); i += 3) {
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(payload[i])) << 16;
    if (i + 1 < payload.size())
      group |= static_cast<std::uint32_t>(static_cast<unsigned char>(payload[i + 1])) << 8;
    if (i + 2 < payload.size()) group |= static_cast<unsigned char>(payload[i + 2]);
    for (std::size_t j = 0; j < 4; ++j) {
      base64 += i + j <= payload.size() ? kDigits[(group >> (18 - 6 * j)) & 63u] : '=';
    }
  }
  std::string uri = "otpauth-migration://offline?data=";
  for (const char c : base64) {
    uri += c == '+' ? "%2B" : c == '/' ? "%2F" : c == '=' ? "%3D" : std::string(1, c);
  }
  return uri + "\n";
}

std::string Export(const std::vector<Account>& accounts) {
  std::string payload;
  for (const Account& account : accounts) payload += BytesField(1, AccountMessage(account));
  // The batch fields, and fields no reader knows, of each wire type.
  return ExportUri(payload + NumberField(2, 1) + NumberField(3, 1) + NumberField(4, 0) +
                   NumberField(5, 123456789) + NumberField(9, 7) + Varint(10 << 3 | 5) + "abcd" +
                   Varint(11 << 3 | 1) + "abcdefgh" + BytesField(12, "more"));
}

// otp import --secret-dir keeps every account of an export, or of a URI,
// as a record named after it, safe for any file system.
TEST_F(OtpEnrolmentTest, ImportKeepsEveryAccountOfAnExport) {
  const std::string seed20 = "12345678901234567890";
  const std::string seed32 = "12345678901234567890123456789012";
  const std::string seed64 = seed32 + seed32.substr(2) + "34";
  const std::vector<Account> accounts = {
      {seed20, "ACME:alice@example.com", "ACME"},
      {seed32, "bob", "", 2, 2, 1, 1},                      // HOTP, SHA-256, 8 digits
      {seed64, "Kebun:carol", "", 3, 2},                    // the issuer in the name alone
      {seed20, "ACME:alice@example.com", "ACME", 0, 0, 0},  // the same again; unspecified values
      {seed20, "../../etc/passwd", ".hidden"},
  };
  fs::create_directory(Path("recs"));
  const ProcessResult imported = Run({"otp", "import", "--secret-dir", "recs"}, Export(accounts));
  ASSERT_EQ(imported.exit_status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(imported.out,
            "record: recs/ACME_alice@example.com\n"
            "record: recs/bob\n"
            "record: recs/Kebun_carol\n"
            "record: recs/ACME_alice@example.com-2\n"
            "record: recs/_hidden_.._.._etc_passwd\n");
  for (const char* name : {"recs/ACME_alice@example.com", "recs/bob", "recs/Kebun_carol",
                           "recs/ACME_alice@example.com-2", "recs/_hidden_.._.._etc_passwd"}) {
    SCOPED_TRACE(name);
    ExpectOwnerOnly(name);
  }
  EXPECT_EQ(Read("recs/bob"), "otpauth://hotp/bob?secret=" + brevimo_tool_test::Base32(seed32) +
                                  "&algorithm=SHA256&digits=8&counter=1\n");
  const brevimo::otp::KeyUri carol = RecordOf("recs/Kebun_carol");
  EXPECT_EQ(carol.issuer, "Kebun");
  EXPECT_EQ(carol.account, "carol");
  EXPECT_EQ(carol.period, 30) << "exports carry no period";
  // Their codes are RFC 4226's and RFC 6238's.
  static const struct {
    const char* file;
    Args options;
    const char* out;
  } kCodes[] = {
      {"recs/ACME_alice@example.com", {"--time", "59"}, "287082\n"},
      {"recs/ACME_alice@example.com-2", {"--time", "59"}, "287082\n"},
      {"recs/bob", {}, "46119246\n"},
      {"recs/Kebun_carol", {"--time", "59"}, "90693936\n"},
  };
  for (const auto& c : kCodes) {
    const ProcessResult code = Run(Concat({"otp", "code", "--secret-file", c.file}, c.options));
    EXPECT_EQ(code.out, c.out) << c.file << ": " << code.err;
  }

  // Nothing is replaced without --force, and nothing at all is written
  // then; with it, all of them are.
  Write("recs/bob", "kept\n");
  const ProcessResult again = Run({"otp", "import", "--secret-dir", "recs/"}, Export(accounts));
  EXPECT_EQ(again.exit_status, 2);
  EXPECT_EQ(again.out, "");
  EXPECT_NE(again.err.find("File exists (--force replaces a file or a link)"), std::string::npos)
      << again.err;
  EXPECT_EQ(Read("recs/bob"), "kept\n");
  const ProcessResult forced =
      Run({"otp", "import", "--secret-dir", "recs/", "--force"}, Export(accounts));
  EXPECT_EQ(forced.exit_status, 0) << forced.err;
  EXPECT_EQ(Lines(forced.out).at(1), "record: recs/bob");
  EXPECT_EQ(RecordOf("recs/bob").counter, 1u);

  // One URI is one record too, and one account goes to --secret-file.
  const ProcessResult uri = Run(
      {"otp", "import", "--secret-dir", "recs"},
      "otpauth://totp/ACME:dave?secret=" + brevimo_tool_test::Base32(seed20) + "&issuer=ACME\n");
  EXPECT_EQ(uri.out, "record: recs/ACME_dave\n") << uri.err;
  const ProcessResult single =
      Run({"otp", "import", "--secret-file", "one.record"}, Export({accounts[1]}));
  EXPECT_EQ(single.exit_status, 0) << single.err;
  EXPECT_EQ(single.out, "account: bob\nalgorithm: SHA256\ndigits: 8\ncounter: 1\n");
  EXPECT_EQ(Read("one.record"), Read("recs/bob"));
}

TEST_F(OtpEnrolmentTest, ImportRefusesABadExportWhole) {
  const std::string seed = "12345678901234567890";
  const std::string good = AccountMessage({seed, "ACME:alice", "ACME"});
  static const struct {
    std::string input;
    const char* message;
  } kCases[] = {
      {Export({{seed, "a", "", 4}}), "the 1st account of the export uses MD5"},
      {Export({{seed, "a"}, {seed, "b", "", 1, 3}}),
       "the 2nd account of the export has an unknown number of digits (3)"},
      {Export({{seed, "a", "", 1, 1, 3}}), "has an unknown type (3)"},
      {Export({{seed, "a", "", 9}}), "has an unknown algorithm (9)"},
      {Export({{"", "a"}}), "the 1st account of the export has no secret"},
      {Export({{seed, ""}}), "has no account name"},
      {Export({{seed, "ACME:"}, {seed, "x"}}), "has no account name"},
      {Export({{seed, "a\x1b[2J"}}), "not UTF-8 text without control characters"},
      {Export({{"12345678", "a"}}),
       "the 1st account of the export (a): the secret has 64 bits, too few"},
      {Export({{"1234567890", "a"}, {seed, "b"}, {seed, "c"}}),
       "warning: the 1st account of the export (a): the secret has 80 bits"},
      {Export({}), "the export holds no account"},
      {ExportUri(BytesField(1, good).substr(0, 20)), "a field is cut short"},
      {ExportUri(BytesField(1, good + Varint(3 << 3 | 3))), "a field is cut short or malformed"},
      {ExportUri(NumberField(1, 5)), "the 1st account of the export is not a message"},
      {ExportUri(BytesField(1, NumberField(1, 5))), "field 1 is not of bytes"},
      {ExportUri(BytesField(1, BytesField(4, "x"))), "field 4 is not a number"},
      {"otpauth-migration://offline?data=AAAA*\n", "the export's data is not base64"},
      {"otpauth-migration://offline?data=\n", "the export has no data"},
      {"otpauth-migration://offline?daten=CgA%3D\n", "unknown parameter in the export, the 1st"},
      {"otpauth-migration://online?data=CgA%3D\n", "not an authenticator export"},
  };
  fs::create_directory(Path("recs"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.message);
    const ProcessResult result = Run({"otp", "import", "--secret-dir", "recs"}, c.input);
    const bool warning = std::string(c.message).rfind("warning", 0) == 0;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_EQ(result.exit_status, warning ? 0 : 2);
    if (!warning) {
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(fs::is_empty(Path("recs"))) << "nothing is written";
    }
    std::error_code error;
    for (const char* name : {"a", "b", "c"}) fs::remove(Path(std::string("recs/") + name), error);
  }
  // Several accounts need a folder; '-' is never a place for secrets.
  static const struct {
    Args args;
    const char* message;
  } kUsage[] = {
      {{"--secret-file", "s"}, "the export holds 2 accounts: --secret-dir DIR writes"},
      {{"--secret-dir", "-"}, "--secret-dir -: a secret is written to a file"},
      {{"--secret-dir", "recs", "--secret-file", "s"}, "give one of --secret-file F"},
      {{}, "give one of --secret-file F"},
  };
  for (const auto& c : kUsage) {
    SCOPED_TRACE(c.message);
    const ProcessResult result =
        Run(Concat({"otp", "import"}, c.args), Export({{seed, "a"}, {seed, "b"}}));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"recs"});
  EXPECT_TRUE(fs::is_empty(Path("recs")));
}

// A secret pasted without "secret=" is refused without being shown.
TEST_F(OtpEnrolmentTest, ImportNeverShowsTheSecretInARefusal) {
  for (const char* uri : {"otpauth://totp/john?JBSWY3DPEHPK3PXP\n",
                          "otpauth://totp/john?secret=GEZDGNBV&JBSWY3DPEHPK3PXP=\n",
                          "otpauth://JBSWY3DPEHPK3PXP/john?secret=GEZDGNBV\n"}) {
    SCOPED_TRACE(uri);
    const ProcessResult result = Run({"otp", "import", "--secret-file", "s"}, uri);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find("JBSWY3DP"), std::string::npos) << result.err;
    EXPECT_FALSE(Exists("s"));
  }
}

// otp show gives the enrolment of a secret already kept, as otp new does,
// for every kind of code; its PNG file follows the rules of otp new's.
TEST_F(OtpEnrolmentTest, ShowEnrolsAnExistingSecretAgain) {
  const ProcessResult made = Run(Concat(kNew, {"--secret-file", "dir.secret"}));
  ASSERT_EQ(made.exit_status, 0) << made.err;
  const std::string secret = SecretOf("dir.secret");
  const std::string made_uri = Lines(made.out).at(0);

  // A record needs nothing else; options that agree with it change nothing.
  const Args show = {"otp", "show", "--secret-file", "dir.secret"};
  for (const Args& agreeing :
       {Args{}, Args{"--issuer", "PT Brevimo", "--account", "dir.exec@brevimo.co.id", "--digits",
                     "6", "--algorithm", "SHA1", "--period", "30"}}) {
    const ProcessResult shown = Run(Concat(show, agreeing));
    ASSERT_EQ(shown.exit_status, 0) << shown.err;
    EXPECT_EQ(shown.err, made.err) << "nothing, or the same note of a build without QR codes";
    EXPECT_EQ(shown.out, made.out) << "the same URI and the same QR code";
  }
  // --record - is the record alone.
  const ProcessResult record = Run(Concat(show, {"--record", "-"}));
  EXPECT_EQ(record.exit_status, 0) << record.err;
  EXPECT_EQ(record.out, Read("dir.secret"));

  // A bare secret takes the settings as options, and --record keeps them:
  // the record makes the codes the bare secret makes with those options.
  Write("bare.secret", secret + "\n");
  const Args bare = {"otp",      "show",       "--secret-file", "bare.secret",
                     "--issuer", "PT Brevimo", "--account",     "dir.exec@brevimo.co.id"};
  static const struct {
    Args options;
    std::string uri_after_secret;
    Args code;  // after "otp code --secret-file F"
  } kCases[] = {
      {{"--algorithm", "sha256", "--digits", "8", "--period", "60"},
       "&issuer=PT%20Brevimo&algorithm=SHA256&digits=8&period=60",
       {"--time", "@1700000000", "--count", "3"}},
      {{"--hotp", "--counter", "41"},
       "&issuer=PT%20Brevimo&algorithm=SHA1&digits=6&counter=41",
       {"--count", "3"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    const ProcessResult result = Run(Concat(bare, c.options));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string type = c.options[0] == "--hotp" ? "hotp" : "totp";
    const std::string uri = "otpauth://" + type +
                            "/PT%20Brevimo:dir.exec%40brevimo.co.id?secret=" + secret +
                            c.uri_after_secret;
    EXPECT_EQ(Lines(result.out).at(0), "uri: " + uri);
    const ProcessResult kept = Run(Concat(Concat(bare, c.options), {"--record", "kept.record"}));
    ASSERT_EQ(kept.exit_status, 0) << kept.err;
    EXPECT_EQ(kept.out, result.out);
    EXPECT_EQ(Read("kept.record"), uri + "\n");
    ExpectOwnerOnly("kept.record");
    const ProcessResult from_record =
        Run(Concat({"otp", "code", "--secret-file", "kept.record"}, c.code));
    const ProcessResult from_bare =
        Run(Concat(Concat({"otp", "code", "--secret-file", "bare.secret"}, c.options), c.code));
    EXPECT_EQ(from_record.exit_status, 0) << from_record.err;
    EXPECT_EQ(from_record.out, from_bare.out);
    Remove("kept.record");
  }

  // What contradicts the record is refused, naming both values.
  static const struct {
    Args options;
    const char* message;
  } kContradictions[] = {
      {{"--issuer", "ACME"}, "the record has the issuer 'PT Brevimo'; --issuer 'ACME' contradicts"},
      {{"--account", "x"}, "the record has the account 'dir.exec@brevimo.co.id'; --account 'x'"},
      {{"--digits", "8"}, "the record has 6 digits; --digits 8 contradicts it"},
      {{"--hotp", "--counter", "3"}, "the record is TOTP; --hotp contradicts it"},
  };
  for (const auto& c : kContradictions) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    const ProcessResult result = Run(Concat(show, c.options));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("dir.secret: " + std::string(c.message)), std::string::npos)
        << result.err;
  }

  // The PNG: a new file for its owner alone, or standard output; a taken
  // path is refused unless --force is given.
  if (kToolHasQr) {
    ASSERT_EQ(Run(Concat(show, {"--png", "again.png"})).exit_status, 0);
    ExpectOwnerOnly("again.png");
    const ProcessResult taken = Run(Concat(show, {"--png", "again.png"}));
    EXPECT_EQ(taken.exit_status, 2);
    EXPECT_EQ(taken.out, "");
    EXPECT_NE(taken.err.find("again.png: File exists"), std::string::npos) << taken.err;
    EXPECT_EQ(Run(Concat(show, {"--png", "again.png", "--force"})).exit_status, 0);
    ExpectOwnerOnly("again.png");
    const ProcessResult piped = Run(Concat(show, {"--png", "-"}));
    ASSERT_EQ(piped.exit_status, 0) << piped.err;
    EXPECT_EQ(piped.out, Read("again.png"));
    if (!brevimo_tool_test::PeerAvailable(kZbarimg)) {
      std::cout << "zbarimg is missing: the PNG is not read back\n";
    } else {
      const ProcessResult read_back = RunPeer(kZbarimg, {"--quiet", "--raw", "again.png"});
      EXPECT_EQ(read_back.out, made_uri.substr(5) + "\n");
    }
  }
  std::vector<std::string> expected = {"bare.secret", "dir.secret"};
  if (kToolHasQr) expected.insert(expected.begin(), "again.png");
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(SecretOf("dir.secret"), secret) << "show never changes the secret";
}

// show reads one file and writes others: never the one it reads, under any
// name, --force or not.
TEST_F(OtpEnrolmentTest, ShowNeverWritesTheSecretFile) {
  ASSERT_EQ(Run(Concat(kNew, {"--secret-file", "dir.secret"})).exit_status, 0);
  const std::string record = Read("dir.secret");
  std::vector<std::string> names = {"dir.secret", "./dir.secret"};
  std::error_code error;
  if (brevimo_test::kHasSymbolicLinks) {
    fs::create_symlink("dir.secret", Path("link.secret"), error);
    ASSERT_FALSE(error) << error.message();
    names.emplace_back("link.secret");
    fs::create_hard_link(Path("dir.secret"), Path("hard.secret"), error);
    ASSERT_FALSE(error) << error.message();
    names.emplace_back("hard.secret");
  }
  for (const std::string& name : names) {
    for (const char* option : {"--png", "--record"}) {
      if (std::string(option) == "--png" && !kToolHasQr) continue;
      SCOPED_TRACE(std::string(option) + " " + name);
      const ProcessResult result =
          Run({"otp", "show", "--secret-file", "dir.secret", option, name, "--force"});
      EXPECT_EQ(result.exit_status, 2);
      EXPECT_EQ(result.out, "") << "no secret shown";
      EXPECT_NE(result.err.find(std::string(option) + " " + name +
                                ": that is the secret file dir.secret itself"),
                std::string::npos)
          << result.err;
      EXPECT_EQ(Read("dir.secret"), record);
    }
  }
  const ProcessResult both =
      Run({"otp", "show", "--secret-file", "dir.secret", "--png", "-", "--record", "-"});
  EXPECT_EQ(both.exit_status, 2);
  EXPECT_NE(both.err.find("cannot both be standard output"), std::string::npos) << both.err;
}

TEST_F(OtpEnrolmentTest, ShowRefusals) {
  Write("short.secret", "JBSWY3DPEHPK3PX\n");  // 72 bits
  Write("eighty.secret", "JBSWY3DPEHPK3PXP\n");
  Write("bad.secret", "not base32!\n");
  const Args show = {"otp", "show", "--issuer", "I", "--account", "a"};
  // 80 bits: shown, with a warning.
  const ProcessResult eighty = Run(Concat(show, {"--secret-file", "eighty.secret"}));
  EXPECT_EQ(eighty.exit_status, 0) << eighty.err;
  EXPECT_NE(eighty.err.find("warning: eighty.secret: the secret has 80 bits"), std::string::npos)
      << eighty.err;
  static const struct {
    Args args;
    const char* message;
  } kCases[] = {
      {{"--secret-file", "short.secret"}, "short.secret: the secret has 72 bits, too few"},
      {{"--secret-file", "bad.secret"}, "bad.secret: not Base32"},
      {{"--secret-file", "no-such.secret"}, "no-such.secret: "},
      {{}, "--secret-file is required"},
      {{"--secret-file", "eighty.secret", "JBSWY3DPEHPK3PXP"}, "unexpected argument"},
      {{"--secret-file", "eighty.secret", "--hotp"}, "--hotp needs --counter N"},
      {{"--secret-file", "eighty.secret", "--counter", "1"}, "--counter goes with --hotp"},
      {{"--secret-file", "eighty.secret", "--hotp", "--counter", "1", "--period", "30"},
       "--period does not go with it"},
      {{"--secret-file", "eighty.secret", "--hotp", "--counter", "-1"}, "--counter: expected"},
      {{"--secret-file", "eighty.secret", "--digits", "9"}, "--digits: "},
      {{"--secret-file", "eighty.secret", "--account", "a:b"}, "may not hold ':'"},
      {{"--secret-file", "eighty.secret", "--account", "a\x7f"}, "without control characters"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ProcessResult result = Run(Concat(show, c.args));
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  const ProcessResult no_label = Run({"otp", "show", "--secret-file", "eighty.secret"});
  EXPECT_EQ(no_label.exit_status, 2);
  EXPECT_NE(no_label.err.find("--issuer and --account are required"), std::string::npos);
}

// QrModules reads a QR code drawn with half blocks back into rows of
// modules, true for dark.
std::vector<std::vector<bool>> QrModules(const std::vector<std::string>& lines) {
  static const std::string kFull = "\xe2\x96\x88";
  static const std::string kUpper = "\xe2\x96\x80";
  static const std::string kLower = "\xe2\x96\x84";
  std::vector<std::vector<bool>> rows;
  for (const std::string& line : lines) {
    std::vector<bool> top, bottom;
    for (std::size_t i = 0; i < line.size();) {
      const bool space = line[i] == ' ';
      const std::string glyph = line.substr(i, space ? 1 : 3);
      top.push_back(glyph == kFull || glyph == kUpper);
      bottom.push_back(glyph == kFull || glyph == kLower);
      EXPECT_TRUE(space || glyph == kFull || glyph == kUpper || glyph == kLower) << line;
      i += glyph.size();
    }
    rows.push_back(top);
    rows.push_back(bottom);
  }
  return rows;
}

// Pbm returns the modules as a plain PBM image, |scale| pixels per module.
std::string Pbm(const std::vector<std::vector<bool>>& rows, std::size_t scale) {
  const std::size_t width = rows.empty() ? 0 : rows.front().size();
  std::string image =
      "P1\n" + std::to_string(width * scale) + " " + std::to_string(rows.size() * scale) + "\n";
  for (const std::vector<bool>& row : rows) {
    std::string line;
    for (const bool dark : row) line += std::string(scale, dark ? '1' : '0');
    for (std::size_t i = 0; i < scale; ++i) image += line + "\n";
  }
  return image;
}

TEST_F(OtpEnrolmentTest, NewPrintsSecretUriAndQrCode) {
  const Args args = {"otp",      "new", "--issuer",    "Veltaro & Co", "--account", "dir@pt.co.id",
                     "--digits", "8",   "--algorithm", "sha256",       "--period",  "60"};
  const ProcessResult result = Run(Concat(args, {"--png", "enrol.png"}));
  if (!kToolHasQr) {
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("no QR code support"), std::string::npos) << result.err;
    EXPECT_FALSE(Exists("enrol.png"));
    const ProcessResult without_png = Run(args);
    EXPECT_EQ(without_png.exit_status, 0);
    EXPECT_EQ(Lines(without_png.out).size(), 2u) << without_png.out;
    EXPECT_NE(without_png.err.find("no QR code support"), std::string::npos);
    GTEST_SKIP() << "this build has no QR code support; the QR code checks are skipped";
  }
  ASSERT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::vector<std::string> lines = Lines(result.out);
  ASSERT_GT(lines.size(), 2u);
  ASSERT_EQ(lines[0].rfind("secret: ", 0), 0u) << lines[0];
  ASSERT_EQ(lines[1].rfind("uri: ", 0), 0u) << lines[1];
  const std::string secret = lines[0].substr(8);
  const std::string uri = lines[1].substr(5);

  // 160 random bits, and the URI the library makes of exactly these values.
  const std::optional<std::vector<std::uint8_t>> secret_bytes = brevimo::otp::base32_decode(secret);
  ASSERT_TRUE(secret_bytes);
  EXPECT_EQ(secret_bytes->size(), 20u);
  brevimo::otp::KeyUriOptions expected;
  expected.issuer = "Veltaro & Co";
  expected.account = "dir@pt.co.id";
  expected.secret = secret;
  expected.algorithm = brevimo::otp::OtpAlgorithm::kSha256;
  expected.digits = 8;
  expected.period = 60;
  EXPECT_EQ(brevimo::otp::key_uri(expected), uri);
  EXPECT_NE(uri.find("secret=" + secret + "&"), std::string::npos) << uri;

  // A second enrolment gets a secret of its own.
  const ProcessResult second = Run(args);
  ASSERT_EQ(second.exit_status, 0);
  EXPECT_NE(Lines(second.out)[0], lines[0]);

  // The terminal drawing: square, the same width on every line.
  const std::vector<std::string> drawing(lines.begin() + 2, lines.end());
  const std::vector<std::vector<bool>> modules = QrModules(drawing);
  for (const std::vector<bool>& row : modules) EXPECT_EQ(row.size(), modules.front().size());
  EXPECT_EQ(modules.size(), modules.front().size() + 1);  // odd side, last half row blank
  EXPECT_TRUE(Exists("enrol.png"));
  EXPECT_EQ(Read("enrol.png").substr(1, 3), "PNG");

  SKIP_WITHOUT_PEER(kZbarimg, "zbarimg");
  Write("drawing.pbm", Pbm(modules, 4));
  for (const char* image : {"enrol.png", "drawing.pbm"}) {
    const ProcessResult decoded = RunPeer(kZbarimg, {"--quiet", "--raw", image});
    EXPECT_EQ(decoded.exit_status, 0) << image << ": " << decoded.err;
    EXPECT_EQ(decoded.out, uri + "\n") << image;
  }
}

}  // namespace
