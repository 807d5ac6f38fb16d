#pragma once
// The skin layer: a window's controls come from a Qt Designer layout compiled
// into the program (":/skin/<name>.ui"), are found by their object names, and
// report what the user does as notifications carrying the control's name:
//   "windowinit"    once, when the window is first shown;
//   "click"         a button was pressed and released;
//   "selectchanged" a checkable button (an option) changed its state;
//   "itemselect"    a list or combo box changed its current item;
//   "textchanged"   an edit's text changed;
//   "valuechanged"  a slider's or spin box's value changed.
// A change made "without notification" is made with the control's signals
// blocked. A layout or control that is missing is logged and every call on
// it does nothing, so a broken skin gives a bare window, never a crash.
//
// The layout's root may carry a property "caption" ("left,top,right,bottom",
// as insets of the window's client area; bottom is the band's height): a
// press inside that band on anything but a button or an option moves the
// window, which is how frameless windows are dragged.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace scanner {

struct Notification {
  QString type{};
  QString sender{};  // the control's object name; empty for "windowinit"
  QWidget* control = nullptr;
  int value = 0;   // new state, index or value
  QString text{};  // new text for "textchanged"
};

class NotifyTarget {
 public:
  virtual ~NotifyTarget() = default;
  virtual void Notify(const Notification& notification) = 0;
  // A left press anywhere in the window, with the control under it (null
  // over the window's own background); seen before the control reacts.
  virtual void Pressed(QWidget* /*under*/) {}
};

// Answers of the caption rule.
enum HitTest { kHitClient = 1, kHitCaption = 2 };

// The caption insets of a layout: left, top, right as distances from the
// client area's edges, bottom as the band's lower edge from the top.
struct CaptionInsets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The caption rule: kHitCaption when `point` (client coordinates) lies in the
// band and the control under it is of a class other than "Button" and
// "Option"; kHitClient otherwise, also when no control lies under it.
HitTest CaptionHitTest(const QRect& client, const CaptionInsets& caption, const QPoint& point,
                       const QString& controlClass);

// "Button", "Option" (a checkable button), "Label", "Edit", "Combo",
// "Slider" or "Container".
QString ControlClass(const QWidget* control);

class Skin : public QObject {
  Q_OBJECT

 public:
  // Loads `layout` into `host`, filling it; the host keeps ownership of the
  // controls. `target` receives the notifications.
  Skin(QWidget* host, const QString& layout, NotifyTarget* target);

  bool Loaded() const { return root_ != nullptr; }
  const QString& Layout() const { return layout_; }
  const CaptionInsets& Caption() const { return caption_; }

  // The control of that name; null, with a log line, when the layout lacks it.
  QWidget* Find(const QString& name) const;
  template <class T>
  T* Find(const QString& name) const {
    return qobject_cast<T*>(Find(name));
  }

  void SetVisible(const QString& name, bool visible) const;
  bool IsVisible(const QString& name) const;
  void SetEnabled(const QString& name, bool enabled) const;
  void SetText(const QString& name, const QString& text) const;
  QString Text(const QString& name) const;
  bool IsSelected(const QString& name) const;
  // Selects or deselects an option; with `notify` false its signals are
  // blocked, so no notification is sent.
  void SetSelected(const QString& name, bool selected, bool notify) const;

  // The caption rule at a point of the host.
  HitTest HitTestAt(const QPoint& hostPoint) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Connect(QWidget* control);
  void Send(const QString& type, QWidget* control, int value = 0, const QString& text = {});

  QWidget* host_;
  QString layout_;
  NotifyTarget* target_;
  QPointer<QWidget> root_;
  CaptionInsets caption_;
  bool initSent_ = false;
};

}  // namespace scanner
