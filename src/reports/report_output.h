// Where a writer's text goes: an open report file, or a sink that streams it
// elsewhere (the live report's connection). Writers take a ReportOutput by
// value; only a file can be rewound, read back or closed, so the code that
// needs one asks for file() and skips what a sink cannot do.
#pragma once

#include <cstddef>
#include <cstdio>

// Receives report text as it is written, chunk by chunk.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void Write(const char* data, size_t length) = 0;
};

class ReportOutput {
 public:
  ReportOutput() = default;
  ReportOutput(std::nullptr_t) {}
  ReportOutput(FILE* file) : file_(file) {}
  ReportOutput(ReportSink* sink) : sink_(sink) {}

  explicit operator bool() const { return file_ || sink_; }
  // The open file behind the output; null for a sink (and for no output).
  FILE* file() const { return file_; }
  // Writes the bytes as they stand; nothing for no output.
  void Write(const char* data, size_t length) const {
    if (file_) {
      if (length) fwrite(data, 1, length, file_);
    } else if (sink_) {
      sink_->Write(data, length);
    }
  }
  friend bool operator==(const ReportOutput&, const ReportOutput&) = default;

 private:
  FILE* file_ = nullptr;
  ReportSink* sink_ = nullptr;
};
