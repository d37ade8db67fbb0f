// The file layer of the client and the tool: the rules for replacing a
// name, all or nothing for several files, every step failed or killed, the
// register of pending files, and the descriptors it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "files/file_group.h"
#include "files/file_step.h"
#include "files/native_file.h"
#include "files/replace_rules.h"
#include "support/test_support.h"

namespace brevimo_files {

// Failures name the steps.
void PrintTo(FileStep step, std::ostream* out) {
  static const char* const kNames[] = {"create",   "write",           "sync data", "set owner",
                                       "set mode", "sync attributes", "close",     "keep old",
                                       "replace",  "sync directory",  "put back"};
  *out << kNames[static_cast<int>(step)];
}

namespace {

namespace fs = std::filesystem;
using brevimo_test::FileOwner;
using brevimo_test::kNobody;

// ---------------------------------------------------------------------------
// The rules, as a table
// ---------------------------------------------------------------------------

TEST(ReplaceRulesTest, JudgeEntryAppliesTheRulesOfSharedFolders) {
  constexpr long long kRunner = 1000;
  constexpr long long kFolderOwner = 0;
  constexpr long long kOther = 2000;
  const FolderStatus shared{true, true, kFolderOwner};
  const FolderStatus sticky_only{true, false, kFolderOwner};
  const FolderStatus open_to_all{false, true, kFolderOwner};
  const FolderStatus own{false, false, kRunner};
  const struct {
    const char* label;
    EntryKind kind;
    long long owner;
    FolderStatus folder;
    Refusal expected;
  } kCases[] = {
      {"nothing at the name", EntryKind::kMissing, -1, shared, Refusal::kNone},
      {"own file, shared folder", EntryKind::kRegularFile, kRunner, shared, Refusal::kNone},
      {"folder owner's file", EntryKind::kRegularFile, kFolderOwner, shared, Refusal::kNone},
      {"other's file, shared folder", EntryKind::kRegularFile, kOther, shared,
       Refusal::kOthersFile},
      {"other's file, sticky only", EntryKind::kRegularFile, kOther, sticky_only, Refusal::kNone},
      {"other's file, not sticky", EntryKind::kRegularFile, kOther, open_to_all, Refusal::kNone},
      {"own link, shared folder", EntryKind::kSymbolicLink, kRunner, shared, Refusal::kNone},
      {"folder owner's link", EntryKind::kSymbolicLink, kFolderOwner, shared, Refusal::kNone},
      {"other's link, shared folder", EntryKind::kSymbolicLink, kOther, shared,
       Refusal::kOthersLink},
      {"other's link, own folder", EntryKind::kSymbolicLink, kOther, own, Refusal::kNone},
      {"device, own folder", EntryKind::kOther, kRunner, own, Refusal::kNotRegularFile},
      {"device, shared folder", EntryKind::kOther, kRunner, shared, Refusal::kNotRegularFile},
  };
  for (const auto& c : kCases) {
    EntryStatus entry;
    entry.kind = c.kind;
    entry.owner = c.owner;
    EXPECT_EQ(JudgeEntry(entry, c.folder, kRunner), c.expected) << c.label;
  }
}

// ---------------------------------------------------------------------------
// Groups of files
// ---------------------------------------------------------------------------

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.ok()); }
  void TearDown() override { SetFileStepHookForTesting(nullptr); }

  std::string Path(const std::string& name) const { return temp_.File(name); }
  std::string Read(const std::string& name) const { return brevimo_test::ReadFile(Path(name)); }
  void Write(const std::string& name, const std::string& text) const {
    ASSERT_TRUE(brevimo_test::WriteFile(Path(name), text)) << name;
  }

  std::vector<std::string> Names(const std::string& folder = "") const {
    std::vector<std::string> names;
    const fs::path where = folder.empty() ? temp_.path() : fs::path(folder);
    for (const auto& entry : fs::directory_iterator(where)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // WriteGroup writes |texts| to |names| as one group; the outcome, or
  // kFailed when a name cannot be added or written.
  static CommitOutcome WriteGroup(const GroupOptions& options,
                                  const std::vector<std::string>& paths,
                                  const std::vector<std::string>& texts, Problem* problem) {
    FileGroup group(options);
    for (const std::string& path : paths) {
      if (!group.Add(path, *problem)) return CommitOutcome::kFailed;
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (!group.Write(paths[i], texts[i], *problem)) return CommitOutcome::kFailed;
    }
    return group.Commit(*problem);
  }

  brevimo_test::TempDir temp_{"brevimo_files_"};
};

GroupOptions ToolOptions() { return GroupOptions{}; }

GroupOptions ClientOptions() {
  GroupOptions options;
  options.follow_links = true;
  options.keep_attributes = true;
  return options;
}

// The steps of a group of two files in one folder, in order: both
// replaced, or the second one new (nothing to keep for it).
std::vector<FileStep> TwoFileSteps(bool second_is_new = false) {
  std::vector<FileStep> steps = {FileStep::kCreate,   FileStep::kCreate,   FileStep::kWrite,
                                 FileStep::kWrite,    FileStep::kSyncData, FileStep::kClose,
                                 FileStep::kSyncData, FileStep::kClose,    FileStep::kKeepOld};
  if (!second_is_new) steps.push_back(FileStep::kKeepOld);
  steps.insert(steps.end(), {FileStep::kReplace, FileStep::kReplace});
  if (kSyncsDirectory) steps.push_back(FileStep::kSyncDirectory);  // one folder, synced once
  return steps;
}

TEST_F(FileLayerTest, TwoFilesTakeTheirStepsInOrderAndStayPrivate) {
  Write("s", "old secret\n");
  Write("p.png", "old png");
  std::vector<FileStep> seen;
  SetFileStepHookForTesting([&](FileStep step) {
    seen.push_back(step);
    return true;
  });
  Problem problem;
  ASSERT_EQ(
      WriteGroup(ToolOptions(), {Path("s"), Path("p.png")}, {"new secret\n", "new png"}, &problem),
      CommitOutcome::kDone)
      << problem.Text();
  EXPECT_EQ(seen, TwoFileSteps());
  EXPECT_EQ(Read("s"), "new secret\n");
  EXPECT_EQ(Read("p.png"), "new png");
  EXPECT_EQ(Names(), (std::vector<std::string>{"p.png", "s"})) << "no temporary or kept file";
  if (brevimo_test::kHasOwnersAndModes) {
    EXPECT_EQ(brevimo_test::ModeOf(Path("s")), 0600U);
  }
}

// Each step of each file fails in turn: every name holds what it held.
TEST_F(FileLayerTest, AFailureAtAnyStepOfAnyFilePutsEveryNameBack) {
  for (const bool second_is_new : {false, true}) {
    const std::vector<FileStep> steps = TwoFileSteps(second_is_new);
    for (std::size_t failing = 0; failing < steps.size(); ++failing) {
      SCOPED_TRACE(testing::PrintToString(steps[failing]) + " #" + std::to_string(failing) +
                   (second_is_new ? ", second name new" : ", both replaced"));
      std::error_code ignored;
      fs::remove(Path("p.png"), ignored);
      Write("s", "old secret\n");
      if (!second_is_new) Write("p.png", "old png");
      std::size_t at = 0;
      SetFileStepHookForTesting([&](FileStep) { return at++ != failing; });
      Problem problem;
      const CommitOutcome outcome = WriteGroup(ToolOptions(), {Path("s"), Path("p.png")},
                                               {"new secret\n", "new png"}, &problem);
      SetFileStepHookForTesting(nullptr);
      if (steps[failing] == FileStep::kSyncDirectory) {
        // Everything is in place by then; the run is told it may not last.
        EXPECT_EQ(outcome, CommitOutcome::kNotDurable);
        EXPECT_EQ(Read("s"), "new secret\n");
        EXPECT_EQ(Read("p.png"), "new png");
        EXPECT_EQ(Names(), (std::vector<std::string>{"p.png", "s"}));
        continue;
      }
      EXPECT_EQ(outcome, CommitOutcome::kFailed);
      EXPECT_FALSE(problem.Text().empty());
      EXPECT_EQ(Read("s"), "old secret\n");
      if (second_is_new) {
        EXPECT_EQ(Names(), std::vector<std::string>{"s"});
      } else {
        EXPECT_EQ(Read("p.png"), "old png");
        EXPECT_EQ(Names(), (std::vector<std::string>{"p.png", "s"}));
      }
    }
  }
}

// Killed at every step: each name holds its old file or the whole new one,
// what the kill leaves is private and named for what it is, and the next
// run succeeds.
TEST_F(FileLayerTest, AKillAtAnyStepLeavesOldOrNewAndPrivateLeftovers) {
  const struct {
    const char* label;
    GroupOptions options;
    std::vector<std::string> names;
  } kCases[] = {
      {"the backup", ClientOptions(), {"backup.json"}},
      {"a secret file and a PNG", ToolOptions(), {"s", "p.png"}},
  };
  const std::regex leftover(R"(.*\.(tmp|old)-[0-9a-f]{16})");
  for (const auto& c : kCases) {
    for (std::size_t kill_at = 0;; ++kill_at) {
      SCOPED_TRACE(std::string(c.label) + ", killed at step " + std::to_string(kill_at));
      for (const std::string& entry : Names()) fs::remove(Path(entry));
      std::vector<std::string> paths;
      std::vector<std::string> olds;
      std::vector<std::string> news;
      for (const std::string& name : c.names) {
        paths.push_back(Path(name));
        olds.push_back("old " + name + "\n");
        news.push_back("new " + name + "\n");
        Write(name, olds.back());
      }
      const std::optional<int> status = brevimo_test::RunInChildProcess([&] {
        std::size_t at = 0;
        SetFileStepHookForTesting([&](FileStep) {
          if (at++ == kill_at) brevimo_test::KillThisProcess();
          return true;
        });
        Problem problem;
        return WriteGroup(c.options, paths, news, &problem) == CommitOutcome::kDone ? 0 : 1;
      });
      if (!status) GTEST_SKIP() << "no fork on this platform";
      if (*status == 0) break;  // past the last step
      ASSERT_EQ(*status, -1) << "killed";
      const std::optional<unsigned int> old_mode = brevimo_test::ModeOf(paths.front());
      for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string text = brevimo_test::ReadFile(paths[i]);
        EXPECT_TRUE(text == olds[i] || text == news[i]) << c.names[i] << ": " << text;
      }
      for (const std::string& entry : Names()) {
        if (std::find(c.names.begin(), c.names.end(), entry) != c.names.end()) continue;
        EXPECT_TRUE(std::regex_match(entry, leftover)) << entry;
        // Private to its writer; a backup's takes on the mode of the file it
        // replaces once its data is on the disk (so that a power cut after
        // the move finds the owner's mode), never anything more open.
        if (entry.find(".tmp-") != std::string::npos && brevimo_test::kHasOwnersAndModes) {
          const std::optional<unsigned int> mode = brevimo_test::ModeOf(Path(entry));
          EXPECT_TRUE(mode == 0600U || (c.options.keep_attributes && mode == old_mode))
              << entry << " mode " << std::oct << mode.value_or(0);
        }
      }
      Problem problem;
      EXPECT_EQ(WriteGroup(c.options, paths, news, &problem), CommitOutcome::kDone)
          << problem.Text();
      for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(brevimo_test::ReadFile(paths[i]), news[i]);
      }
    }
  }
}

TEST_F(FileLayerTest, ANameGivenTwiceIsRefusedBeforeAnythingIsWritten) {
  Write("s", "old\n");
  fs::create_directory(Path("sub"));
  const struct {
    const char* label;
    std::string first;
    std::string second;
  } kCases[] = {
      {"the same text", Path("s"), Path("s")},
      {"through '.'", Path("s"), (temp_.path() / "." / "s").string()},
      {"through '..'", Path("s"), (temp_.path() / "sub" / ".." / "s").string()},
      {"a new name, twice", Path("new"), (temp_.path() / "sub" / ".." / "new").string()},
  };
  for (const auto& c : kCases) {
    FileGroup group(ToolOptions());
    Problem problem;
    ASSERT_TRUE(group.Add(c.first, problem)) << c.label << ": " << problem.Text();
    EXPECT_FALSE(group.Add(c.second, problem)) << c.label;
    EXPECT_NE(problem.Text().find("names the same file as"), std::string::npos) << c.label;
  }
  std::vector<std::string> expected = {"s", "sub"};
  // Two names of one file are one file where entries have an identity
  // (POSIX: device and inode).
  std::error_code error;
  if (brevimo_test::kHasOwnersAndModes) fs::create_hard_link(Path("s"), Path("s2"), error);
  if (brevimo_test::kHasOwnersAndModes && !error) {
    expected = {"s", "s2", "sub"};
    FileGroup group(ToolOptions());
    Problem problem;
    ASSERT_TRUE(group.Add(Path("s"), problem));
    EXPECT_FALSE(group.Add(Path("s2"), problem)) << "two names of one file";
  }
  EXPECT_EQ(Read("s"), "old\n");
  EXPECT_EQ(Names(), expected) << "no temporary file left";
}

TEST_F(FileLayerTest, ANewFileIsTheOwnersAloneWhateverTheUmask) {
  if (!brevimo_test::kHasOwnersAndModes) GTEST_SKIP() << "no permission bits on this platform";
  for (const unsigned int mask : {0U, 022U, 0777U}) {
    const brevimo_test::ScopedUmask umask(mask);
    std::error_code ignored;
    fs::remove(Path("s"), ignored);
    Problem problem;
    ASSERT_EQ(WriteGroup(ToolOptions(), {Path("s")}, {"secret\n"}, &problem), CommitOutcome::kDone)
        << problem.Text();
    EXPECT_EQ(brevimo_test::ModeOf(Path("s")), 0600U) << "umask " << mask;
  }
}

TEST_F(FileLayerTest, NoFileLandsOnAClosedStandardStream) {
  const std::optional<int> status = brevimo_test::RunInChildProcess([&] {
    if (!brevimo_test::CloseStandardOutput()) return 2;
    FileGroup group(ToolOptions());
    Problem problem;
    if (!group.Add(Path("s"), problem)) return 3;
    return brevimo_test::DescriptorIsOpen(1) ? 1 : 0;
  });
  if (!status) GTEST_SKIP() << "no descriptors to close on this platform";
  EXPECT_EQ(*status, 0) << "1: the new file took descriptor 1";
}

TEST_F(FileLayerTest, AnEndingSignalRemovesThePendingFilesFirst) {
  for (const int signal_number : brevimo_test::EndingSignals()) {
    SCOPED_TRACE(signal_number);
    Write("s", "old\n");
    const std::optional<int> ended_by = brevimo_test::ChildSignal([&] {
      FileGroup group(ToolOptions());
      Problem problem;
      if (!group.Add(Path("s"), problem) || !group.Add(Path("p.png"), problem)) return 1;
      brevimo_test::SendSignalToSelf(signal_number);
      return 2;  // not reached
    });
    ASSERT_TRUE(ended_by);
    EXPECT_EQ(*ended_by, signal_number) << "ended by the signal, as by default";
    EXPECT_EQ(Names(), std::vector<std::string>{"s"}) << "no temporary file left";
    EXPECT_EQ(Read("s"), "old\n");
  }
  if (brevimo_test::EndingSignals().empty()) GTEST_SKIP() << "no such signals on this platform";
}

// ---------------------------------------------------------------------------
// Names that another user planted (tests running as root)
// ---------------------------------------------------------------------------

class SharedFolderTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    if (!brevimo_test::RunningAsRoot() || !brevimo_test::kHasSymbolicLinks) {
      GTEST_SKIP() << "needs root (to act as another user) on a system with owners and links";
    }
    shared_ = Path("shared");
    ASSERT_TRUE(fs::create_directory(shared_));
    ASSERT_TRUE(brevimo_test::SetMode(temp_.path().string(), 0755));
    ASSERT_TRUE(brevimo_test::SetMode(shared_, 01777));  // like /tmp
  }

  // AsNobody runs |plant| as another user; its status.
  static void AsNobody(const std::function<bool()>& plant) {
    const std::optional<int> status =
        brevimo_test::RunAsAccount(kNobody, [&] { return plant() ? 0 : 1; });
    ASSERT_EQ(status, 0);
  }

  std::string In(const std::string& name) const { return (fs::path(shared_) / name).string(); }

  std::string shared_;
};

TEST_F(SharedFolderTest, AnotherUsersLinkIsNeitherFollowedNorReplaced) {
  Write("victim", "root's file\n");
  AsNobody([&] {
    std::error_code error;
    fs::create_symlink(Path("victim"), In("backup.json"), error);
    return !error;
  });
  for (const GroupOptions& options : {ClientOptions(), ToolOptions()}) {
    Problem problem;
    EXPECT_EQ(WriteGroup(options, {In("backup.json")}, {"new\n"}, &problem),
              CommitOutcome::kFailed);
    EXPECT_EQ(problem.refusal, Refusal::kOthersLink) << problem.Text();
    EXPECT_EQ(Read("victim"), "root's file\n");
    EXPECT_TRUE(fs::is_symlink(In("backup.json")));
    EXPECT_EQ(Names(shared_), std::vector<std::string>{"backup.json"});
  }
  // The runner's own link there is followed as before.
  fs::remove(In("backup.json"));
  fs::create_symlink(Path("victim"), In("backup.json"));
  Problem problem;
  EXPECT_EQ(WriteGroup(ClientOptions(), {In("backup.json")}, {"new\n"}, &problem),
            CommitOutcome::kDone)
      << problem.Text();
  EXPECT_EQ(Read("victim"), "new\n");
}

TEST_F(SharedFolderTest, AnotherUsersFileIsNotReplaced) {
  AsNobody([&] {
    return brevimo_test::WriteFile(In("backup.json"), "nobody's\n") &&
           brevimo_test::SetMode(In("backup.json"), 0666);
  });
  for (const GroupOptions& options : {ClientOptions(), ToolOptions()}) {
    Problem problem;
    EXPECT_EQ(WriteGroup(options, {In("backup.json")}, {"new\n"}, &problem),
              CommitOutcome::kFailed);
    EXPECT_EQ(problem.refusal, Refusal::kOthersFile) << problem.Text();
    EXPECT_EQ(brevimo_test::ReadFile(In("backup.json")), "nobody's\n");
    EXPECT_EQ(brevimo_test::EntryOwnerOf(In("backup.json"))->uid, kNobody.uid);
  }
}

// The second file of a group is another user's: the first keeps its old
// secret.
TEST_F(SharedFolderTest, AGroupWithOneRefusedNameWritesNothing) {
  ASSERT_TRUE(brevimo_test::WriteFile(In("s"), "old secret\n"));
  AsNobody([&] { return brevimo_test::WriteFile(In("p.png"), "nobody's png"); });
  Problem problem;
  EXPECT_EQ(WriteGroup(ToolOptions(), {In("s"), In("p.png")}, {"new\n", "png"}, &problem),
            CommitOutcome::kFailed);
  EXPECT_EQ(problem.refusal, Refusal::kOthersFile);
  EXPECT_EQ(brevimo_test::ReadFile(In("s")), "old secret\n");
  EXPECT_EQ(brevimo_test::ReadFile(In("p.png")), "nobody's png");
  EXPECT_EQ(Names(shared_), (std::vector<std::string>{"p.png", "s"}));
}

TEST_F(FileLayerTest, OnlyARegularFileIsReplaced) {
  std::vector<std::string> specials;
  if (brevimo_test::MakeFifo(Path("fifo"))) specials.push_back("fifo");
  if (brevimo_test::MakeCharacterDevice(Path("device"))) specials.push_back("device");
  fs::create_directory(Path("folder"));
  specials.push_back("folder");
  for (const std::string& name : specials) {
    for (const GroupOptions& options : {ClientOptions(), ToolOptions()}) {
      Problem problem;
      EXPECT_EQ(WriteGroup(options, {Path(name)}, {"new\n"}, &problem), CommitOutcome::kFailed);
      EXPECT_EQ(problem.refusal, Refusal::kNotRegularFile) << name;
    }
    const fs::file_status status = fs::symlink_status(Path(name));
    EXPECT_FALSE(fs::is_regular_file(status)) << name << " left in place";
  }
  EXPECT_EQ(Names().size(), specials.size()) << "no temporary file left";
}

}  // namespace
}  // namespace brevimo_files
