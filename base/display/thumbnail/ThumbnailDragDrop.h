#pragma once
// Files dragged out of the strip and dropped onto it.
#include <QPoint>
#include <optional>
#include <string>
#include <vector>

#include "display/thumbnail/ThumbnailStrip.h"

class QMimeData;

namespace tq::thumbnail {

// Runs the drag of data that carries files; the default runs a QDrag
// offering copy only. Tests replace it to take the data without a drag loop.
using DragRunner = void (*)(Strip& strip, QMimeData* data);
void SetDragRunner(DragRunner runner);  // null restores the default

// Drags the selected tiles' files out (nothing without a selection). The
// strip removes nothing whatever the target does: changes come back through
// the folder watch.
void DragSelectionOut(Strip& strip);

// The insertion mark while files are dragged over the client point.
void ShowDropMark(Strip& strip, QPoint point);
void HideDropMark(Strip& strip);

// Handles a drop at a client point: `files` is what the data offered, nothing
// when it offered no file list. Listed paths move to the insertion point,
// new existing paths become tiles there, missing ones are skipped. Reports
// the drop event when the list could be read (also when it added nothing);
// returns whether it could.
bool HandleDrop(Strip& strip, const std::optional<std::vector<std::wstring>>& files, QPoint point);

}  // namespace tq::thumbnail
