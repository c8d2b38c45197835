// Graph images encoded and written on threads of their own, so that the
// report thread draws the next graph and writes its pages meanwhile. The
// file is opened (and so listed among the written files) by the report
// thread in its usual order; only its bytes are written later.
#pragma once

#include <cstdio>

struct RasterImage;

// Starts `threads` writer threads (nothing when they run, or when no thread
// can be had: images are then written at once).
void StartImageWriter(int threads);
// Waits until every queued image is written and its file closed, and ends
// the threads. Whatever reads or moves the images must come after it.
void FinishImageWriter();
// Before a graph file is opened for writing: waits while an image for the
// same path is still queued, so that two writes never mix.
void WaitForImageFile(const char* path);
// Remembers the path of a graph file just opened (while the thread runs).
void NoteImageFile(FILE* file, const char* path);
// Forgets a noted file that its opener writes and closes itself.
void ForgetImageFile(FILE* file);
// Writes the image in the type into the file, closes the file and frees the
// image (WriteGraphImageFile): on the writer thread when it runs and the
// file was noted, else now.
void WriteGraphImageLater(FILE* file, RasterImage* image, int imageType);
