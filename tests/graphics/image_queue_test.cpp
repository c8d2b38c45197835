// Graph images queued for the writer threads: every file ends up with the
// bytes of the last image written to its path, whole, even when one path is
// written again while its earlier image may still be on another thread.
#include <gtest/gtest.h>

#include <string>

#include "common/written_files.h"
#include "graphics/graph_files.h"
#include "graphics/image_queue.h"
#include "graphics/raster/raster_image.h"
#include "support/test_support.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// A GIF of the size, filled with a colour of its own.
RasterImage* Picture(int size) {
  RasterImage* image = ImageCreate(size, size, 1);
  ImageFilledRectangle(image, 0, 0, size - 1, size - 1, size % 8);
  return image;
}

// What the graph code does for each image: wait for the path, open it,
// note it and hand the image over.
void QueueImage(const std::string& path, int size) {
  WaitForImageFile(path.c_str());
  FILE* file = OpenOutputFile(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  NoteImageFile(file, path.c_str());
  WriteGraphImageLater(file, Picture(size), 0);
}

std::string WrittenAtOnce(const std::string& path, int size) {
  FILE* file = OpenOutputFile(path.c_str(), "wb");
  EXPECT_NE(file, nullptr) << path;
  WriteGraphImageFile(file, Picture(size), 0);
  return ReadFile(path);
}

TEST(ImageQueue, EveryFileHoldsItsLastImageWithSeveralWriters) {
  TempDir dir;
  const int sizes[] = {300, 40, 200, 12, 250, 60, 180, 30};
  std::string expected[4];
  for (int i = 0; i < 4; ++i) expected[i] = WrittenAtOnce(dir.file("alone.gif"), sizes[i + 4]);

  // A mix-up depends on the threads' timing: a few tries make it show.
  for (int attempt = 0; attempt < 5; ++attempt) {
    StartImageWriter(3);
    // Each path twice: a big image first, then a small one that a free
    // thread would finish first were the path not waited for.
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < 4; ++i) QueueImage(dir.file("g" + std::to_string(i) + ".gif"), sizes[i + 4 * round]);
    FinishImageWriter();
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(ReadFile(dir.file("g" + std::to_string(i) + ".gif")), expected[i]) << attempt << ", " << i;
  }
}

}  // namespace
