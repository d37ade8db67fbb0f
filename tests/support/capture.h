// Test support: capture what the client writes to standard output and
// standard error, and give every test a fresh number format on std::cout.
#ifndef BREVIMO_TESTS_SUPPORT_CAPTURE_H_
#define BREVIMO_TESTS_SUPPORT_CAPTURE_H_

#include <iostream>
#include <sstream>
#include <string>

namespace veltaro_test {

// CapturedOutput redirects std::cout and std::cerr into strings for its
// lifetime. It starts std::cout in the general number format with the default
// precision and restores the stream's format and buffers when it ends, so
// tests never depend on each other's order.
class CapturedOutput {
 public:
  CapturedOutput()
      : saved_out_(std::cout.rdbuf(out_.rdbuf())),
        saved_err_(std::cerr.rdbuf(err_.rdbuf())),
        saved_flags_(std::cout.flags()),
        saved_precision_(std::cout.precision()) {
    std::cout.flags(std::ios_base::fmtflags{std::ios_base::dec | std::ios_base::skipws});
    std::cout.precision(6);
  }
  ~CapturedOutput() {
    std::cout.rdbuf(saved_out_);
    std::cerr.rdbuf(saved_err_);
    std::cout.flags(saved_flags_);
    std::cout.precision(saved_precision_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::string Out() const { return out_.str(); }
  std::string Err() const { return err_.str(); }
  // Clear forgets what was captured so far.
  void Clear() {
    out_.str({});
    err_.str({});
  }

 private:
  std::ostringstream out_;
  std::ostringstream err_;
  std::streambuf* saved_out_;
  std::streambuf* saved_err_;
  std::ios_base::fmtflags saved_flags_;
  std::streamsize saved_precision_;
};

}  // namespace veltaro_test

#endif  // BREVIMO_TESTS_SUPPORT_CAPTURE_H_
