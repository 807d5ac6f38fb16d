/*
 * Declares the set of camera-dialog captions for one language and the lookups that return a
 * language's set or a property's label.
 */
#pragma once
// The captions of the camera dialogs in their three languages.
#include <QString>

#include "TqBase.h"
#include "capture/dialogs/DialogLanguage.h"

namespace tq::capture {

// One pointer per caption, each a static UTF-8 string; the field order is what the positional
// tables in the source rely on.
struct DialogTexts {
  const char* ok;
  const char* cancel;
  const char* apply;
  const char* formatTitle;
  const char* streamFormatTab;
  const char* videoFormatGroup;
  const char* compressionGroup;
  const char* videoStandard;
  const char* frameRate;
  const char* flipHorizontal;
  const char* snapShot;
  const char* colourSpace;
  const char* outputSize;
  const char* iFrameInterval;
  const char* pFrameInterval;
  const char* quality;
  const char* propertiesTitle;
  const char* procAmpTab;
  const char* cameraControlTab;
  const char* autoHeading;
  const char* defaultButton;
  const char* colourEnable;
  const char* powerLine;
  const char* lowLight;
};

// The returned reference refers to a static table and stays valid for the whole program.
const DialogTexts& TextsFor(DlgLanguage language);
// The label of a property's row.
QString PropertyLabel(DlgLanguage language, CameraProperty property);

}  // namespace tq::capture
