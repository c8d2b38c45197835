#include "graphics/image_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <system_error>
#include <thread>

#include "graphics/graph_files.h"

namespace {

// Images waiting at most: each holds its pixels until written.
constexpr size_t kQueuedImages = 16;

struct QueuedImage {
  FILE* file;
  RasterImage* image;
  int type;
  std::string path;
};

struct ImageWriter {
  std::thread thread;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<QueuedImage> queue;
  // Paths of the graph files opened and not yet queued; the report thread
  // alone uses it.
  std::unordered_map<FILE*, std::string> opened;
  bool running = false;
  bool stop = false;
};

ImageWriter Writer;

void WriterThread() {
  std::unique_lock<std::mutex> hold(Writer.lock);
  for (;;) {
    Writer.changed.wait(hold, [] { return Writer.stop || !Writer.queue.empty(); });
    if (Writer.queue.empty()) return;  // stopped with nothing left
    const QueuedImage& next = Writer.queue.front();  // stays put: only this thread pops
    hold.unlock();
    WriteGraphImageFile(next.file, next.image, next.type);
    hold.lock();
    // Taken off only when written: an empty queue means every file is closed.
    Writer.queue.pop_front();
    Writer.changed.notify_all();
  }
}

}  // namespace

void StartImageWriter() {
  if (Writer.running) return;
  Writer.stop = false;
  try {
    Writer.thread = std::thread(WriterThread);
  } catch (const std::system_error&) {
    return;
  }
  Writer.running = true;
}

void FinishImageWriter() {
  if (!Writer.running) return;
  {
    std::lock_guard<std::mutex> hold(Writer.lock);
    Writer.stop = true;
  }
  Writer.changed.notify_all();
  Writer.thread.join();
  Writer.running = false;
  Writer.opened.clear();
}

void WaitForImageFile(const char* path) {
  if (!Writer.running || !path) return;
  std::unique_lock<std::mutex> hold(Writer.lock);
  Writer.changed.wait(hold, [path] {
    for (const QueuedImage& q : Writer.queue)
      if (q.path == path) return false;
    return true;
  });
}

void NoteImageFile(FILE* file, const char* path) {
  if (Writer.running && file && path) Writer.opened[file] = path;
}

void ForgetImageFile(FILE* file) { Writer.opened.erase(file); }

void WriteGraphImageLater(FILE* file, RasterImage* image, int imageType) {
  auto noted = Writer.running && file ? Writer.opened.find(file) : Writer.opened.end();
  if (noted == Writer.opened.end()) {
    WriteGraphImageFile(file, image, imageType);
    return;
  }
  std::string path = std::move(noted->second);
  Writer.opened.erase(noted);
  std::unique_lock<std::mutex> hold(Writer.lock);
  Writer.changed.wait(hold, [] { return Writer.queue.size() < kQueuedImages; });
  Writer.queue.push_back(QueuedImage{file, image, imageType, std::move(path)});
  hold.unlock();
  Writer.changed.notify_all();
}
