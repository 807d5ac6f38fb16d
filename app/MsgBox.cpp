#include "app/MsgBox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace scanner {
namespace {

const QSize kLeastSize(400, 250);
constexpr int kMostWidth = 640;     // wider lines are harder to read than more of them
constexpr int kTextPadding = 16;    // between the text and the box's sides
const QChar kBreak(0x200B);         // zero width space: a place a line may break

// The program quotes names as “a.jpg” and lists them with 、: the quotes
// join a name to what stands beside it (no line may break at a quote), so
// a list of names would be one unbreakable run. Lines may break before a
// quoted name and after a list's separator.
QString WithBreaks(const QString& line) {
  QString out;
  out.reserve(line.size() + 8);
  for (const QChar c : line) {
    if (c == QChar(0x201C) && !out.isEmpty()) out += kBreak;  // “
    out += c;
    if (c == QChar(0x3001)) out += kBreak;  // 、
  }
  return out;
}

// `line` with every run that cannot be broken and is wider than `width`
// elided in its middle (a long file name keeps its start and extension).
QString FitRuns(const QString& line, const QFontMetrics& metrics, int width) {
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
  QString out;
  qsizetype start = 0;
  while (start < line.size()) {
    breaks.setPosition(start);
    qsizetype end = breaks.toNextBoundary();
    if (end <= start) end = line.size();
    const QString run = line.mid(start, end - start);
    out += metrics.horizontalAdvance(run) > width ? metrics.elidedText(run, Qt::ElideMiddle, width) : run;
    start = end;
  }
  return out;
}

int Advance(const QFontMetrics& metrics, const QString& line) { return metrics.horizontalAdvance(line); }

}  // namespace

MsgBox::MsgBox(QWidget* owner) : SkinDialog(owner, "TqScannerMsgBox", "msg_box", kLeastSize) {
  if (auto* label = Ui().Find<QLabel>("msg_info")) {
    // File names are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMargin(kTextPadding);
  }
}

void MsgBox::SetMsg(const QString& text) {
  text_ = text;
  Fit();
}

void MsgBox::Fit() {
  auto* label = Ui().Find<QLabel>("msg_info");
  if (!label) return;
  ensurePolished();  // the skin's style sheet gives the text its font
  setFixedSize(kLeastSize);
  if (layout()) layout()->activate();
  if (QLayout* inner = label->parentWidget() ? label->parentWidget()->layout() : nullptr) inner->activate();
  // What the box holds beside the text: its title band, button row, border.
  const QSize chrome(std::max(0, width() - label->width()), std::max(0, height() - label->height()));

  const QWidget* around = parentWidget() ? parentWidget()->window() : nullptr;
  QScreen* screen = around && around->screen() ? around->screen() : QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const int mostWidth = std::max(kLeastSize.width(), std::min(kMostWidth, available.width()));
  const int mostHeight = std::max(kLeastSize.height(), available.height());

  const QFontMetrics metrics(label->font());
  const int margins = 2 * label->margin();
  const int textWidth = mostWidth - chrome.width() - margins;
  QStringList lines = text_.split('\n');
  int widest = 0;
  for (QString& line : lines) {
    line = FitRuns(WithBreaks(line), metrics, textWidth);
    widest = std::max(widest, Advance(metrics, line));
  }
  const int boxWidth = std::clamp(widest + margins + chrome.width(), kLeastSize.width(), mostWidth);
  const int labelWidth = boxWidth - chrome.width();
  const auto heightFor = [&](const QStringList& shown) {
    label->setText(shown.join('\n'));
    return label->heightForWidth(labelWidth) + chrome.height();
  };
  // Taller than the screen: the longest lines give up their middles (the
  // names of a long list) until the box fits; their ends, with the reason,
  // stay.
  for (int round = 0; heightFor(lines) > mostHeight && round < 64; ++round) {
    const auto longest = std::max_element(lines.begin(), lines.end(), [&](const QString& a, const QString& b) {
      return Advance(metrics, a) < Advance(metrics, b);
    });
    const int now = Advance(metrics, *longest);
    if (now <= textWidth) break;
    *longest = metrics.elidedText(*longest, Qt::ElideMiddle, std::max(textWidth, now * 3 / 4));
  }
  setFixedSize(boxWidth, std::clamp(heightFor(lines), kLeastSize.height(), mostHeight));
  if (isVisible()) KeepOnScreen();
}

void MsgBox::KeepOnScreen() {
  QScreen* shown = screen();
  if (!shown) return;
  const QRect available = shown->availableGeometry();
  const QRect place = frameGeometry();
  const int left =
      std::clamp(place.left(), available.left(), std::max(available.left(), available.right() - place.width() + 1));
  const int top =
      std::clamp(place.top(), available.top(), std::max(available.top(), available.bottom() - place.height() + 1));
  if (QPoint(left, top) != place.topLeft()) move(left, top);
}

void MsgBox::showEvent(QShowEvent* event) {
  // Centred on its owner, a grown box may reach past the screen's edge.
  KeepOnScreen();
  SkinDialog::showEvent(event);
}

void MsgBox::Notify(const Notification& notification) {
  if (notification.type == "windowinit") Fit();
  else if (notification.type == "click" && (notification.sender == "closebtn" || notification.sender == "okbtn"))
    Close(0);
}

void ShowMessage(QWidget* owner, const QString& text) {
  MsgBox box(owner);
  box.SetMsg(text);
  box.ShowModal();
}

}  // namespace scanner
