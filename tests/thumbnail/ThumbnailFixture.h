#pragma once
// A strip in a shown parent window, with its events recorded, and files to
// list in the test's private folder.
#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "TqBase.h"
#include "base/SdkFixture.h"

class StripTest : public SdkTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Destroys the strip of SetUp and makes one of another layout.
  void Remake(int32_t mode, int width = 400, int height = 300);

  // A folder of its own for each test, and files in it.
  std::wstring Folder() const;
  std::wstring Touch(const std::wstring& name) const;
  std::wstring Jpeg(const std::wstring& name, int width, int height) const;
  // Adds files named "0.txt", "1.txt"... and gives their paths.
  std::vector<std::wstring> AddFiles(int count);

  int32_t ItemCount() const;
  std::wstring PathOf(int32_t index) const;
  std::vector<int32_t> Selected() const;
  int32_t Current() const;  // -1 when there is none
  // Waits until every queued picture is made and delivered.
  bool LoaderIdle();

  static void RecordEvent(TqThumbnail strip, uint32_t event, uint32_t param, void* user);

  QWidget parent_;
  TqThumbnail strip_ = nullptr;
  std::vector<std::pair<uint32_t, uint32_t>> events_;
};
