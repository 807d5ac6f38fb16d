/*
 * Builds scene images owned by a unique_ptr whose deleter calls tq::DeleteImageRecord, finds and
 * runs command-line tools through the shell, and reads and writes whole files. ReadNetpbm reads
 * its file through ReadAll. ReadNetpbm and PictureOf both return OpenCV matrices laid out top row
 * first, so a picture decoded by another program can be compared pixel for pixel with an image
 * record.
 */
#pragma once
// Helpers of the document tests: images from scenes, outside PDF tools,
// files and PPM pictures.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Image/scene/DeskScene.h"
#include "support/TestEnv.h"
#include "core/image/ImageView.h"

namespace doctest {

struct ImageDeleter {
  void operator()(TqImageRec* image) const { tq::DeleteImageRecord(image); }
};
using Image = std::unique_ptr<TqImageRec, ImageDeleter>;

inline Image SceneImage(int32_t width, int32_t height, int32_t type, int32_t dpi, uint32_t seed) {
  tq::scene::SceneParams p;
  p.width = width;
  p.height = height;
  p.type = type;
  p.dpi = dpi;
  p.seed = seed;
  // One sheet of 60% of each side, centred on the image: for 160x120 it is 96x72 at (80, 60).
  p.sheets.push_back(tq::scene::Sheet{width * 0.6, height * 0.6, tq::scene::SheetPose{width / 2.0, height / 2.0, 8}});
  TqImageRec* image = nullptr;
  // EXPECT rather than ASSERT because gtest's ASSERT cannot return from a function with a value;
  // on failure a null Image comes back.
  EXPECT_EQ(tq::scene::RenderSceneImage(p, 0, &image), TQ_OK);
  return Image(image);
}

inline std::string TestPath(const std::string& name) { return tqtest::TestDir() + "/" + name; }

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the file is complete when the call
// returns.
inline void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

inline bool HaveTool(const std::string& tool) {
  // `command -v` exits with 0 only when the tool is found; both outputs are discarded.
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command line made only of the test's own paths; its exit status and
// standard output.
inline int RunTool(const std::string& command, std::string* output = nullptr) {
  // Standard error goes into the output too.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
  // pclose gives the wait status, which is 0 only for a normal exit with code 0.
  const int status = pclose(pipe);
  if (output) *output = text;
  return status;
}

// A binary PPM (P6) or PGM (P5) as written by pdftoppm, top row first.
inline cv::Mat ReadNetpbm(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  std::string header;
  size_t pos = 0;
  int fields = 0;
  std::string token[4];
  // Stops once the fourth field's closing whitespace is read, leaving pos on the first pixel byte:
  // for "P6\n4 2\n255\n" the tokens are P6, 4, 2, 255 and 4*2*3 = 24 bytes must follow.
  while (pos < bytes.size() && fields < 4) {
    const char c = static_cast<char>(bytes[pos++]);
    // The newline ending a comment is read on the next pass as whitespace.
    if (c == '#') {
      while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (!token[fields].empty()) ++fields;
    } else {
      token[fields] += c;
    }
  }
  const int channels = token[0] == "P6" ? 3 : 1;
  const int width = std::atoi(token[1].c_str()), height = std::atoi(token[2].c_str());
  // Too few bytes, or a non-positive size, gives an empty matrix.
  if (width <= 0 || height <= 0 || bytes.size() < pos + size_t(width) * height * channels) return {};
  cv::Mat picture(height, width, CV_MAKETYPE(CV_8U, channels));
  std::memcpy(picture.data, bytes.data() + pos, picture.total() * channels);
  // The file holds RGB; OpenCV keeps channels as BGR.
  if (channels == 3) cv::cvtColor(picture, picture, cv::COLOR_RGB2BGR);
  return picture;
}

// The image's picture, top row first.
inline cv::Mat PictureOf(const TqImageRec& image) {
  cv::Mat picture;
  // Flipping about the horizontal axis reverses the rows, turning the record's row order into top
  // row first.
  cv::flip(tq::MemoryMat(image), picture, 0);
  return picture;
}

}  // namespace doctest
