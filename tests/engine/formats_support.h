// Helpers of the format and parser tests: a clean recognition state, the
// settings the parsers read (restored afterwards), and lines parsed into
// their own buffers so that the entry's texts stay valid while checked.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/reading/field_maps.h"
#include "engine/reading/linereader.h"
#include "engine/reading/logentry.h"
#include "engine/reading/logformat.h"
#include "settings/settings_record.h"

// Resets the recognition globals; restores the settings the parsers read
// when it goes away.
class FormatState {
 public:
  FormatState() : saved_(Save()) { Reset(); }
  ~FormatState() {
    Restore(saved_);
    Reset();
  }
  FormatState(const FormatState&) = delete;
  FormatState& operator=(const FormatState&) = delete;

  // A new log: the format is unknown and the entry is cleared.
  // The fields the test's lines are cut into.
  LineFields fields;

  void NewLog(LogEntry* entry = nullptr) {
    LogFormatCode = 0;
    if (entry) ClearLogEntry(entry);
  }

 private:
  struct Saved {
    uint8_t clustering_enabled;
    int16_t usecustomformat;
    uint8_t ignorezerobyte;
    uint8_t multireport_mode;
    int16_t database_active;
    int16_t database_extended;
  };
  static Saved Save() {
    return {gSettings.clustering_enabled, gSettings.usecustomformat, gSettings.ignorezerobyte,
            gSettings.multireport_mode,   gSettings.database_active, gSettings.database_extended};
  }
  static void Restore(const Saved& s) {
    gSettings.clustering_enabled = s.clustering_enabled;
    gSettings.usecustomformat = s.usecustomformat;
    gSettings.ignorezerobyte = s.ignorezerobyte;
    gSettings.multireport_mode = s.multireport_mode;
    gSettings.database_active = s.database_active;
    gSettings.database_extended = s.database_extended;
  }
  static void Reset() {
    LogFormatCode = 0;
    ServerKind = 0;
    HeaderDateText[0] = '\0';
    ClearFieldMap(&gLogFieldMap);
    ClearFieldMap(&SavedFieldMap);
    std::memset(gStreamFieldMap.column, 0, sizeof(gStreamFieldMap.column));
    ResetZeroByteOverride();
  }
  Saved saved_;
};

// One line in a line buffer of its own (the parsers cut it in place).
class LineBuffer {
 public:
  explicit LineBuffer(const std::string& text) : buf_(new char[kLogLineBufferSize]) {
    const size_t n = text.size() < kLogLineBufferSize - 1 ? text.size() : kLogLineBufferSize - 1;
    std::memcpy(buf_.get(), text.data(), n);
    buf_[n] = '\0';
  }
  char* get() { return buf_.get(); }

 private:
  std::unique_ptr<char[]> buf_;
};

// Parses lines through ParseLogLine, keeping every buffer alive. The lines
// are cut into its own fields, or into those it is given (which keep what
// header lines fed earlier set).
class LineFeeder {
 public:
  LineFeeder() : fields(own_) {}
  explicit LineFeeder(LineFields& shared) : fields(shared) {}
  int Feed(const std::string& text, LogEntry* entry) {
    lines_.emplace_back(new LineBuffer(text));
    return ParseLogLine(fields, lines_.back()->get(), entry);
  }

 private:
  LineFields own_;

 public:
  LineFields& fields;

 private:
  std::vector<std::unique_ptr<LineBuffer>> lines_;
};

inline std::string Text(const char* text) { return text ? std::string(text) : std::string("<none>"); }
