// Secret files over the shared file layer.
#include "tool/otp/secret_file.h"

#include <cerrno>

#include "tool/cli/output.h"

namespace brevimo_tool {
namespace {

brevimo_files::GroupOptions OptionsFor(bool replace) {
  brevimo_files::GroupOptions options;
  options.replace_existing = replace;
  options.follow_links = false;     // a link is replaced, never written through
  options.keep_attributes = false;  // for the owner alone
  return options;
}

}  // namespace

SecretFiles::SecretFiles(bool replace) : replace_(replace), files_(OptionsFor(replace)) {}

bool SecretFiles::Reserve(const std::string& path, std::string& error) {
  brevimo_files::Problem problem;
  if (files_.Add(path, problem)) return true;
  error = problem.Text();
  if (!replace_ && problem.error_number == EEXIST && problem.detail.empty()) {
    error += " (--force replaces a file or a link)";
  }
  return false;
}

bool SecretFiles::Write(const std::string& path, std::string_view bytes, std::string& error) {
  brevimo_files::Problem problem;
  if (files_.Write(path, bytes, problem)) return true;
  error = problem.Text();
  return false;
}

bool SecretFiles::Keep(std::string& error) {
  brevimo_files::Problem problem;
  const brevimo_files::CommitOutcome outcome = files_.Commit(problem);
  // The files are in place; what is left over is said, and the run stands.
  for (const std::string& warning : files_.Warnings()) ReportError("warning: " + warning);
  switch (outcome) {
    case brevimo_files::CommitOutcome::kDone:
      return true;
    case brevimo_files::CommitOutcome::kNotDurable:
      error = problem.Text() +
              " (the files are in place, but their folder could not be synced "
              "to the disk)";
      return false;
    case brevimo_files::CommitOutcome::kFailed:
      break;
  }
  error = problem.Text();
  if (!replace_ && problem.error_number == EEXIST) error += " (--force replaces a file or a link)";
  return false;
}

}  // namespace brevimo_tool
