// The session listing writer: one extra report file per visitor. Each report
// writer owns one; the formats derive their own.
#pragma once

class baseFile;

class CKSessionWriter {
 public:
  CKSessionWriter() = default;
  CKSessionWriter(const CKSessionWriter&) = delete;
  CKSessionWriter& operator=(const CKSessionWriter&) = delete;
  virtual ~CKSessionWriter() = default;
};
