// The file layer of the client and the tool: the rules for replacing a
// name, all or nothing for several files, every step failed or killed, the
// register of pending files, and the descriptors it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "files/file_group.h"
#include "files/file_step.h"
#include "files/native_file.h"
#include "files/replace_rules.h"
#include "files/secret_read.h"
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
    bool existing;  // the names hold files before
  } kCases[] = {
      {"the backup", ClientOptions(), {"backup.json"}, true},
      {"a new backup", ClientOptions(), {"backup.json"}, false},
      {"a secret file and a PNG", ToolOptions(), {"s", "p.png"}, true},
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
        olds.push_back(c.existing ? "old " + name + "\n" : "");
        news.push_back("new " + name + "\n");
        if (c.existing) Write(name, olds.back());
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
  for (const int signal_number : brevimo_test::EveryCatchableEndingSignal()) {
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
  if (brevimo_test::EveryCatchableEndingSignal().empty()) {
    GTEST_SKIP() << "no such signals on this platform";
  }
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

// ---------------------------------------------------------------------------
// Signals, failed undos, other writers
// ---------------------------------------------------------------------------

// Names in the folder that are neither |names| nor the test's own.
std::vector<std::string> Leftovers(const std::vector<std::string>& all,
                                   const std::vector<std::string>& names) {
  std::vector<std::string> left;
  for (const std::string& name : all) {
    if (std::find(names.begin(), names.end(), name) == names.end()) left.push_back(name);
  }
  return left;
}

// A signal that comes between the two moves, or during the undo, waits for
// the commit (or its undo) to end: the pair is whole, old or new, and the
// program then ends by that signal.
TEST_F(FileLayerTest, ASignalBetweenTheMovesOrDuringTheUndoWaitsForTheEnd) {
  const struct {
    const char* label;
    bool fail_second_move;
    FileStep signal_at;
    const char* expected;  // what both files hold after
  } kCases[] = {
      {"between the moves", false, FileStep::kReplace, "new"},
      {"during the undo", true, FileStep::kPutBack, "old"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Write("s", "old\n");
    Write("p.png", "old\n");
    const std::optional<int> ended_by = brevimo_test::ChildSignal([&] {
      int replaces = 0;
      SetFileStepHookForTesting([&](FileStep step) {
        if (step == FileStep::kReplace) ++replaces;
        const bool second_move = step == FileStep::kReplace && replaces == 2;
        if (step == c.signal_at && (step != FileStep::kReplace || second_move)) {
          brevimo_test::SendSignalToSelf(brevimo_test::kSignalTerminate);
        }
        return !(second_move && c.fail_second_move);
      });
      Problem problem;
      WriteGroup(ToolOptions(), {Path("s"), Path("p.png")}, {"new\n", "new\n"}, &problem);
      return 0;  // not reached: the signal ends it
    });
    if (!ended_by) GTEST_SKIP() << "no signals to send on this platform";
    EXPECT_EQ(*ended_by, brevimo_test::kSignalTerminate);
    EXPECT_EQ(Read("s"), std::string(c.expected) + "\n");
    EXPECT_EQ(Read("p.png"), std::string(c.expected) + "\n");
    EXPECT_EQ(Names(), (std::vector<std::string>{"p.png", "s"})) << "nothing left over";
  }
}

// The second move fails, and so does the move back of the first: the old
// secret stays whole under its kept name, which the message names, and the
// next run succeeds.
TEST_F(FileLayerTest, AnUndoThatFailsKeepsTheOldFileAndSaysWhere) {
  Write("s", "old secret\n");
  Write("p.png", "old png");
  int replaces = 0;
  SetFileStepHookForTesting([&](FileStep step) {
    if (step == FileStep::kReplace) ++replaces;
    return !(step == FileStep::kReplace && replaces == 2) && step != FileStep::kPutBack;
  });
  Problem problem;
  EXPECT_EQ(
      WriteGroup(ToolOptions(), {Path("s"), Path("p.png")}, {"new secret\n", "new png"}, &problem),
      CommitOutcome::kFailed);
  SetFileStepHookForTesting(nullptr);
  EXPECT_EQ(Read("p.png"), "old png");
  const std::vector<std::string> left = Leftovers(Names(), {"s", "p.png"});
  ASSERT_EQ(left.size(), 1U);
  EXPECT_TRUE(std::regex_match(left[0], std::regex(R"(s\.old-[0-9a-f]{16})"))) << left[0];
  EXPECT_EQ(Read(left[0]), "old secret\n") << "the only copy of the old secret";
  ASSERT_EQ(problem.kept.size(), 1U);
  EXPECT_EQ(problem.kept[0].kept_as, Path(left[0]));
  const std::string text = problem.Text();
  EXPECT_NE(text.find(Path(left[0])), std::string::npos) << text;
  EXPECT_NE(text.find("rename it to " + Path("s") + " to restore it"), std::string::npos) << text;

  EXPECT_EQ(WriteGroup(ToolOptions(), {Path("s"), Path("p.png")}, {"next\n", "next"}, &problem),
            CommitOutcome::kDone)
      << problem.Text();
  EXPECT_EQ(Read("s"), "next\n");
  EXPECT_EQ(Read(left[0]), "old secret\n") << "left for its owner to restore or remove";
}

// A kept name that cannot be removed after a successful commit does not
// undo it, and is reported.
TEST_F(FileLayerTest, AKeptNameThatStaysAfterSuccessIsAWarning) {
  Write("s", "old\n");
  Write("p.png", "old\n");
  int replaces = 0;
  SetFileStepHookForTesting([&](FileStep step) {
    if (step != FileStep::kReplace || ++replaces != 2) return true;
    // Something that unlink cannot remove takes the kept name's place.
    for (const std::string& name : Names()) {
      if (name.find(".old-") == std::string::npos) continue;
      fs::remove(Path(name));
      fs::create_directories(Path(name) + "/inside");
    }
    return true;
  });
  FileGroup group(ToolOptions());
  Problem problem;
  ASSERT_TRUE(group.Add(Path("s"), problem) && group.Add(Path("p.png"), problem));
  ASSERT_TRUE(group.Write(Path("s"), "new\n", problem) &&
              group.Write(Path("p.png"), "new\n", problem));
  EXPECT_EQ(group.Commit(problem), CommitOutcome::kDone) << problem.Text();
  SetFileStepHookForTesting(nullptr);
  EXPECT_EQ(Read("s"), "new\n");
  ASSERT_EQ(group.Warnings().size(), 2U);
  EXPECT_NE(group.Warnings()[0].find(".old-"), std::string::npos) << group.Warnings()[0];
  EXPECT_NE(group.Warnings()[0].find("could not be removed"), std::string::npos);
}

// Four writers at once, each writing its own pair: after every round the
// pair at the names belongs together and to a writer that succeeded; the
// others failed with a message that says why, and nothing is left over.
TEST_F(FileLayerTest, ConcurrentWritersLeaveAPairThatBelongsTogether) {
  constexpr int kWriters = 4;
  const int rounds = brevimo_test::StressRounds(25);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<brevimo_test::ForkedChild>> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
      const std::string tag = std::to_string(round) + "/" + std::to_string(writer);
      writers.push_back(std::make_unique<brevimo_test::ForkedChild>([&, tag, writer] {
        // A slow disk: each move takes a while, so that the writers overlap.
        SetFileStepHookForTesting([](FileStep step) {
          if (step == FileStep::kReplace) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return true;
        });
        Problem problem;
        const CommitOutcome outcome =
            WriteGroup(ToolOptions(), {Path("s"), Path("p.png")}, {tag, tag}, &problem);
        brevimo_test::WriteFile(Path("why." + std::to_string(writer)),
                                outcome == CommitOutcome::kDone ? "" : problem.Text());
        return outcome == CommitOutcome::kDone ? 0 : 1;
      }));
      if (!writers.back()->ok()) GTEST_SKIP() << "no fork on this platform";
    }
    std::vector<int> statuses;
    for (auto& writer : writers) statuses.push_back(writer->Wait());
    const std::string secret = Read("s");
    EXPECT_EQ(Read("p.png"), secret) << "a mixed pair";
    const std::size_t slash = secret.find('/');
    ASSERT_NE(slash, std::string::npos) << secret;
    const int winner = std::stoi(secret.substr(slash + 1));
    EXPECT_EQ(statuses[static_cast<std::size_t>(winner)], 0) << "its writer said it failed";
    for (int writer = 0; writer < kWriters; ++writer) {
      const std::string why = Read("why." + std::to_string(writer));
      const std::size_t index = static_cast<std::size_t>(writer);
      EXPECT_EQ(statuses[index] == 0, why.empty()) << why;
      if (!why.empty()) {
        EXPECT_TRUE(why.find("after it was checked") != std::string::npos ||
                    why.find("another program is writing") != std::string::npos)
            << why;
      }
      fs::remove(Path("why." + std::to_string(writer)));
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"p.png", "s"}));
  }
}

// A writer that holds the folder's lock keeps another out; the other fails
// when its wait is over, and writes nothing.
TEST_F(FileLayerTest, AWriterWaitsForTheLockThenGivesUp) {
  Write("s", "old\n");
  brevimo_test::ForkedChild holder([&] {
    SetFileStepHookForTesting([&](FileStep step) {
      if (step == FileStep::kReplace) {
        brevimo_test::WriteFile(Path("holding"), "");
        std::this_thread::sleep_for(std::chrono::seconds(2));
      }
      return true;
    });
    Problem problem;
    return WriteGroup(ToolOptions(), {Path("s")}, {"holder's\n"}, &problem) == CommitOutcome::kDone
               ? 0
               : 1;
  });
  if (!holder.ok()) GTEST_SKIP() << "no fork on this platform";
  while (!fs::exists(Path("holding"))) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  GroupOptions options = ToolOptions();
  options.lock_wait_milliseconds = 100;
  Problem problem;
  EXPECT_EQ(WriteGroup(options, {Path("other")}, {"other\n"}, &problem), CommitOutcome::kFailed);
  EXPECT_NE(problem.Text().find("another program is writing in its folder"), std::string::npos)
      << problem.Text();
  EXPECT_EQ(holder.Wait(), 0);
  EXPECT_EQ(Read("s"), "holder's\n");
  EXPECT_EQ(Names(), (std::vector<std::string>{"holding", "s"}));
}

// A write past the file size limit (ulimit -f) ends the program by SIGXFSZ:
// the temporary file, which holds part of the secret, goes first.
TEST_F(FileLayerTest, AFileSizeLimitLeavesNoTemporaryFile) {
  const std::optional<int> ended_by = brevimo_test::ChildSignalWithFileSizeLimit(100, [&] {
    FileGroup group(ToolOptions());
    Problem problem;
    if (!group.Add(Path("s"), problem)) return 1;
    group.Write(Path("s"), std::string(4096, 'S'), problem);
    return 2;
  });
  if (!ended_by) GTEST_SKIP() << "no file size limit on this platform";
  EXPECT_NE(*ended_by, 0) << "ended by SIGXFSZ";
  EXPECT_EQ(Names(), std::vector<std::string>{}) << "no temporary file left";
}

// Two paths that name one missing file through a bind mount are one name:
// the folder's device and inode tell.
TEST_F(FileLayerTest, ABindMountHidesNoSecondName) {
  if (!brevimo_test::RunningAsRoot() || !brevimo_test::kHasSymbolicLinks) {
    GTEST_SKIP() << "needs root (to mount) on a system with bind mounts";
  }
  fs::create_directory(Path("d"));
  fs::create_directory(Path("e"));
  if (brevimo_test::RunProcess({"mount", "--bind", Path("d"), Path("e")}).exit_status != 0) {
    GTEST_SKIP() << "mount --bind is not permitted here";
  }
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an existing file" : "a new name");
    if (existing) Write("d/s", "old\n");
    FileGroup group(ToolOptions());
    Problem problem;
    ASSERT_TRUE(group.Add(Path("d/s"), problem)) << problem.Text();
    EXPECT_FALSE(group.Add(Path("e/s"), problem));
    EXPECT_NE(problem.Text().find("names the same file as"), std::string::npos) << problem.Text();
  }
  brevimo_test::RunProcess({"umount", Path("e")});
  EXPECT_EQ(Names(Path("d")), std::vector<std::string>{"s"});
}

// A name that another user plants after the check, faster than the
// commit: missing when judged, so the commit leaves what appeared as it is
// and lends the new file nothing of it; the temporary file stays its
// owner's alone throughout.
TEST_F(SharedFolderTest, ANamePlantedAfterTheCheckIsLeftAsItIs) {
  Write("setuid", "a program\n");
  ASSERT_TRUE(brevimo_test::SetMode(Path("setuid"), 04755));
  const struct {
    const char* label;
    std::function<bool()> plant;
  } kPlants[] = {
      {"an empty file open to all",
       [&] {
         return brevimo_test::WriteFile(In("backup.json"), "") &&
                brevimo_test::SetMode(In("backup.json"), 0666);
       }},
      {"a link to a set-user-ID program",
       [&] {
         std::error_code error;
         fs::create_symlink(Path("setuid"), In("backup.json"), error);
         return !error;
       }},
  };
  for (const auto& plant : kPlants) {
    for (const GroupOptions& options : {ClientOptions(), ToolOptions()}) {
      SCOPED_TRACE(std::string(plant.label) + (options.keep_attributes ? ", client" : ", tool"));
      std::error_code ignored;
      fs::remove(In("backup.json"), ignored);
      std::vector<unsigned int> temp_modes;
      bool planted = false;
      SetFileStepHookForTesting([&](FileStep step) {
        for (const std::string& name : Names(shared_)) {
          if (name.find(".tmp-") != std::string::npos) {
            temp_modes.push_back(brevimo_test::ModeOf(In(name)).value_or(0));
          }
        }
        if (step == FileStep::kSyncData && !planted) {
          planted = true;
          AsNobody(plant.plant);
        }
        return true;
      });
      Problem problem;
      EXPECT_EQ(WriteGroup(options, {In("backup.json")}, {"root's backup\n"}, &problem),
                CommitOutcome::kFailed);
      SetFileStepHookForTesting(nullptr);
      EXPECT_EQ(problem.error_number, EEXIST) << problem.Text();
      EXPECT_EQ(brevimo_test::EntryOwnerOf(In("backup.json"))->uid, kNobody.uid) << "left as is";
      EXPECT_NE(brevimo_test::ReadFile(In("backup.json")), "root's backup\n");
      EXPECT_EQ(brevimo_test::ModeOf(Path("setuid")), 04755U);
      EXPECT_EQ(Names(shared_), std::vector<std::string>{"backup.json"}) << "no temporary file";
      for (const unsigned int mode : temp_modes) EXPECT_EQ(mode, 0600U) << std::oct << mode;
    }
  }
}

// Another user swaps a folder on the path for a link to a private folder,
// once between the check and the commit, then in a loop: the files go to
// the folder judged, or the link is refused; nothing ever lands in the
// private folder, and nothing is left over.
TEST_F(SharedFolderTest, AFolderSwappedOnThePathSendsNothingElsewhere) {
  fs::create_directory(Path("victim"));
  ASSERT_TRUE(brevimo_test::SetMode(Path("victim"), 0700));
  AsNobody([&] {
    std::error_code error;
    fs::create_directory(In("enrol"), error);
    fs::create_symlink(Path("victim"), In("swap"), error);
    return !error && brevimo_test::SetMode(In("enrol"), 0777);
  });
  const std::string name = In("enrol/app.conf");

  // Once, between the check and the commit.
  bool swapped = false;
  SetFileStepHookForTesting([&](FileStep step) {
    if (step == FileStep::kSyncData && !swapped) {
      swapped = true;
      AsNobody([&] { return brevimo_test::ExchangeNames(In("enrol"), In("swap")); });
    }
    return true;
  });
  Problem problem;
  const CommitOutcome outcome = WriteGroup(ToolOptions(), {name}, {"secret\n"}, &problem);
  SetFileStepHookForTesting(nullptr);
  if (!brevimo_test::ExchangeNames(In("enrol"), In("swap"))) {
    GTEST_SKIP() << "no renameat2(RENAME_EXCHANGE) here";
  }
  EXPECT_EQ(outcome, CommitOutcome::kDone) << problem.Text();
  EXPECT_EQ(Names(Path("victim")), std::vector<std::string>{});
  EXPECT_EQ(brevimo_test::ReadFile(In("enrol/app.conf")), "secret\n") << "in the folder judged";
  fs::remove(In("enrol/app.conf"));

  // The link itself, at the check: another user's link in a shared folder.
  ASSERT_TRUE(brevimo_test::ExchangeNames(In("enrol"), In("swap")));
  EXPECT_EQ(WriteGroup(ToolOptions(), {name}, {"secret\n"}, &problem), CommitOutcome::kFailed);
  EXPECT_EQ(problem.refusal, Refusal::kOthersLink) << problem.Text();
  EXPECT_EQ(problem.path, In("enrol")) << "names the link on the path";
  ASSERT_TRUE(brevimo_test::ExchangeNames(In("enrol"), In("swap")));

  // In a loop, as fast as the system swaps.
  brevimo_test::ForkedChild swapper(
      [&] {
        for (;;) brevimo_test::ExchangeNames(In("enrol"), In("swap"));
        return 0;
      },
      kNobody);
  ASSERT_TRUE(swapper.ok());
  const int rounds = brevimo_test::StressRounds(150);
  int written = 0;
  for (int round = 0; round < rounds; ++round) {
    if (WriteGroup(ToolOptions(), {name}, {"secret\n"}, &problem) == CommitOutcome::kDone) {
      ++written;
    }
  }
  swapper.Stop();
  EXPECT_EQ(Names(Path("victim")), std::vector<std::string>{}) << "after " << written << " writes";
  for (const char* folder : {"enrol", "swap"}) {
    if (!fs::is_directory(fs::symlink_status(In(folder)))) continue;
    for (const std::string& entry : Names(In(folder))) {
      EXPECT_EQ(entry, "app.conf") << "left over in " << folder;
    }
  }
}

// ---------------------------------------------------------------------------
// Reads for secrets
// ---------------------------------------------------------------------------

TEST_F(FileLayerTest, ASecretIsReadWholeUpToItsLimitOrRefusedWithItsReason) {
  constexpr std::size_t kLimit = 16;
  Write("empty", "");
  Write("full", std::string(kLimit, 's'));
  Write("over", std::string(kLimit + 1, 's'));
  const std::string binary("key\0\r\n", 6);
  Write("binary", binary);
  fs::create_directory(Path("folder"));
  const struct {
    const char* name;
    std::string bytes;  // what is read, when the read succeeds
    std::error_code error;
  } kCases[] = {
      {"empty", "", {}},
      {"full", std::string(kLimit, 's'), {}},
      {"binary", binary, {}},  // every byte as stored, line ends and NUL included
      {"over", "", FileError::kTooLarge},
      {"missing", "", std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const auto& c : kCases) {
    const Result<Secret> read = ReadSecret(Path(c.name), kLimit);
    if (c.error) {
      EXPECT_EQ(read.error(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(read.ok()) << c.name << ": " << read.error().message();
    EXPECT_EQ(read->bytes(), c.bytes) << c.name;
    EXPECT_TRUE(read->identity().has_value()) << c.name;
  }

  // A folder is refused when it is opened, never read as empty.
  const Result<Secret> folder = ReadSecret(Path("folder"), kLimit);
  ASSERT_FALSE(folder.ok());
#if !defined(_WIN32)
  EXPECT_EQ(folder.error(), std::make_error_code(std::errc::is_a_directory));
#endif

  // The identity tells one file from another, and the same file again.
  const Result<Secret> again = ReadSecret(Path("full"), kLimit);
  const Result<Secret> other = ReadSecret(Path("empty"), kLimit);
  ASSERT_TRUE(again.ok() && other.ok());
  EXPECT_EQ(again->identity(), ReadSecret(Path("full"), kLimit)->identity());
  EXPECT_FALSE(again->identity() == other->identity());
}

TEST_F(FileLayerTest, ASecretFromAFifoWaitsForItsWriterAndKeepsItsLimit) {
  constexpr std::size_t kLimit = 16;
  const struct {
    const char* label;
    std::string written;
    bool too_large;
  } kCases[] = {
      {"within the limit", "secret\n", false},
      {"at the limit", std::string(kLimit, 'f'), false},
      {"past the limit", std::string(kLimit + 1, 'f'), true},
  };
  for (const auto& c : kCases) {
    const std::string fifo = Path("fifo");
    std::error_code ignored;
    fs::remove(fifo, ignored);
    if (!brevimo_test::MakeFifo(fifo)) GTEST_SKIP() << "no FIFOs on this platform";
    // The writer comes later than the reader: the read waits for it, then
    // reads to its end, as for a regular file.
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::ofstream out(fifo, std::ios::binary);
      out << c.written;
    });
    const Result<Secret> read = ReadSecret(fifo, kLimit);
    writer.join();
    if (c.too_large) {
      EXPECT_EQ(read.error(), make_error_code(FileError::kTooLarge)) << c.label;
    } else {
      ASSERT_TRUE(read.ok()) << c.label << ": " << read.error().message();
      EXPECT_EQ(read->bytes(), c.written) << c.label;
    }
  }
}

}  // namespace
}  // namespace brevimo_files
