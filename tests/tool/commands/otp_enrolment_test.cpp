// brevimo otp new, show and import, end to end: the files that hold
// secrets (created new, mode 0600, replaced only with --force and in one
// step), failed runs that remove their own files and nothing else, the
// round trip enrol, PNG, zbarimg, import, code, and the refused URIs and
// secrets.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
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

  // SecretOf returns the Base32 secret a secret file holds, checking its
  // form: one line of canonical Base32 for 160 bits.
  std::string SecretOf(const std::string& name) const {
    const std::string text = Read(name);
    EXPECT_EQ(text.size(), 33u) << name;
    const std::string secret = text.substr(0, text.size() - 1);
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
  // The secret went to the file: the output starts with the URI, which
  // holds it, and shows no secret line of its own.
  const std::vector<std::string> lines = Lines(made.out);
  ASSERT_FALSE(lines.empty());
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
    for (const Args& files : {Png({"--secret-file", "new.secret"}, "new.png"),
                              Args{"--secret-file", "old.secret", "--force"}}) {
      brevimo_test::ProcessOptions to_full;
      to_full.stdout_path = *full;
      const ProcessResult result = Run(Concat(kNew, files), "", to_full);
      EXPECT_EQ(result.exit_status, 2) << testing::PrintToString(files);
      EXPECT_NE(result.err.find("cannot write standard output"), std::string::npos) << result.err;
    }
  }
  // A disk that fills up while the files are written (a file-size limit):
  // the secret file fits, the PNG does not.
  if (kToolHasQr) {
    const std::optional<int> status = brevimo_test::RunWithFileSizeLimit(100, [this] {
      return Run(Concat(kNew, {"--secret-file", "new.secret", "--png", "new.png"})).exit_status;
    });
    if (status) {
      EXPECT_EQ(*status, 2);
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

TEST_F(OtpEnrolmentTest, ImportWritesNothingForARefusedUri) {
  // 160, 80 and 8 bits; RFC 4226's test secret is the first.
  const std::string k160 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
  const std::string k80 = "JBSWY3DPEHPK3PXP";
  static const struct {
    std::string uri;
    int status;
    std::string out;    // on success
    const char* error;  // a part of standard error; "" for none at all
  } kCases[] = {
      {"otpauth://hotp/Veltaro:hr?secret=" + k160 + "&counter=41&digits=7\n", 0,
       "issuer: Veltaro\naccount: hr\nalgorithm: SHA1\ndigits: 7\ncounter: 41\n", ""},
      // No issuer anywhere: no issuer line.
      {"otpauth://totp/alice?secret=" + k160 + "\n", 0,
       "account: alice\nalgorithm: SHA1\ndigits: 6\nperiod: 30\n", ""},
      // What apps put in their URIs to show the entry is ignored, with a note.
      {"otpauth://totp/ACME:alice?secret=" + k160 +
           "&issuer=ACME&image=https%3A%2F%2Facme.example%2Flogo.png\n",
       0, "issuer: ACME\naccount: alice\nalgorithm: SHA1\ndigits: 6\nperiod: 30\n",
       "note: ignored the parameter 'image', which only changes how an app shows the entry"},
      // 80 to 127 bits are taken, with a warning; fewer are refused.
      {"otpauth://totp/alice?secret=" + k80 + "\n", 0,
       "account: alice\nalgorithm: SHA1\ndigits: 6\nperiod: 30\n",
       "warning: the URI: the secret has 80 bits; RFC 4226 asks for at least 128"},
      {"otpauth://totp/a?secret=AA\n", 2, "",
       "the URI: the secret has 8 bits, too few to be a key"},
      {"otpauth://totp/a?secret=JBSWY3DPEHPK3PX\n", 2, "", "the secret has 72 bits, too few"},
      {"otpauth://totp/a?secret=" + k160 + "&digits=10\n", 2, "", "parameter 'digits'"},
      {"otpauth://totp/a?secret=" + k160 + "&colour=red\n", 2, "", "unknown parameter, the 2nd"},
      // A label that would reach the terminal as a control.
      {"otpauth://totp/ACME%9B2J:a?secret=" + k160 + "\n", 2, "", "the label is not UTF-8 text"},
      {"otpauth://totp/a?issuer=%C2%9B&secret=" + k160 + "\n", 2, "", "parameter 'issuer'"},
      {"https://example.com/\n", 2, "", "not an otpauth:// URI"},
      {"", 2, "", "nothing on standard input"},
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
      const std::size_t at = c.uri.find("secret=") + 7;
      EXPECT_EQ(Read("s"), c.uri.substr(at, c.uri.find_first_of("&\n", at) - at) + "\n");
      std::error_code error;
      fs::remove(Path("s"), error);
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_FALSE(Exists("s"));
    }
  }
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

  const Args show = {"otp",      "show",       "--secret-file", "dir.secret",
                     "--issuer", "PT Brevimo", "--account",     "dir.exec@brevimo.co.id"};
  const ProcessResult shown = Run(show);
  ASSERT_EQ(shown.exit_status, 0) << shown.err;
  EXPECT_EQ(shown.err, made.err) << "nothing, or the same note of a build without QR codes";
  EXPECT_EQ(shown.out, made.out) << "the same URI and the same QR code";

  static const struct {
    Args options;
    std::string uri_after_secret;
  } kCases[] = {
      {{"--algorithm", "sha256", "--digits", "8", "--period", "60"},
       "&issuer=PT%20Brevimo&algorithm=SHA256&digits=8&period=60"},
      {{"--hotp", "--counter", "41"}, "&issuer=PT%20Brevimo&algorithm=SHA1&digits=6&counter=41"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    const ProcessResult result = Run(Concat(show, c.options));
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const std::string type = c.options[0] == "--hotp" ? "hotp" : "totp";
    EXPECT_EQ(Lines(result.out).at(0),
              "uri: otpauth://" + type + "/PT%20Brevimo:dir.exec%40brevimo.co.id?secret=" + secret +
                  c.uri_after_secret);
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
  std::vector<std::string> expected = {"dir.secret"};
  if (kToolHasQr) expected.insert(expected.begin(), "again.png");
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(SecretOf("dir.secret"), secret) << "show never changes the secret";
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

}  // namespace
