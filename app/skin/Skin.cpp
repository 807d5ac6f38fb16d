/*
 * Builds a window's controls from a compiled-in Designer layout and turns what the user does into
 * notifications for one target. The constructor loads the layout into the host and fills the host
 * with it. It filters events on the host, the root and every descendant, and wires each named
 * control's change signal to Send. The event filter sends "windowinit" on the host's first show.
 * It also reports left presses and starts a system move when the caption rule says so. The
 * accessors look controls up by name and do nothing, after a log line, when one is missing.
 */
#include "app/skin/Skin.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QWindow>

namespace scanner {
namespace {

// Anything but exactly four comma-separated parts gives all-zero insets. With a bottom of 0, no y
// can pass the band test, so no press moves the window. A part that is not a number reads as 0.
CaptionInsets ParseCaption(const QVariant& value) {
  CaptionInsets caption;
  const QStringList parts = value.toString().split(',');
  if (parts.size() != 4) return caption;
  caption.left = parts[0].trimmed().toInt();
  caption.top = parts[1].trimmed().toInt();
  caption.right = parts[2].trimmed().toInt();
  caption.bottom = parts[3].trimmed().toInt();
  return caption;
}

}  // namespace

// Example: a client rect of 0,0 400x300 with insets 0,0,40,30 gives a band of x 0..359 and y
// 0..29. (100,10) over a "Label" is caption, but over a "Button" it is client.
HitTest CaptionHitTest(const QRect& client, const CaptionInsets& caption, const QPoint& point,
                       const QString& controlClass) {
  // Right and bottom of a QRect are inclusive; the band's are not.
  const int right = client.left() + client.width();
  const bool inBand = point.x() >= client.left() + caption.left && point.x() < right - caption.right &&
                      point.y() >= client.top() + caption.top && point.y() < client.top() + caption.bottom;
  // An empty class comes only from a null control. Any unrecognised widget counts as "Container",
  // which the band treats as caption.
  if (!inBand || controlClass.isEmpty()) return kHitClient;
  return controlClass == "Button" || controlClass == "Option" ? kHitClient : kHitCaption;
}

QString ControlClass(const QWidget* control) {
  if (!control) return {};
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->isCheckable() ? "Option" : "Button";
  if (qobject_cast<const QLabel*>(control)) return "Label";
  if (qobject_cast<const QLineEdit*>(control)) return "Edit";
  if (qobject_cast<const QComboBox*>(control)) return "Combo";
  if (qobject_cast<const QAbstractSlider*>(control) || qobject_cast<const QAbstractSpinBox*>(control))
    return "Slider";
  return "Container";
}

Skin::Skin(QWidget* host, const QString& layout, NotifyTarget* target)
    : QObject(host), host_(host), layout_(layout), target_(target) {
  // The host is filtered before the layout loads, so "windowinit" is still sent when the layout is
  // missing.
  host_->installEventFilter(this);
  QFile file(":/skin/" + layout + ".ui");
  if (!file.open(QIODevice::ReadOnly)) {
    qWarning("skin: layout %s is missing", qPrintable(layout));
    return;
  }
  QUiLoader loader;
  root_ = loader.load(&file, host_);
  if (!root_) {
    qWarning("skin: layout %s cannot be built: %s", qPrintable(layout), qPrintable(loader.errorString()));
    return;
  }
  caption_ = ParseCaption(root_->property("caption"));
  // Zero margins make the root cover the host exactly, so the caption insets measured on the
  // host's rect match what the user sees.
  auto* fill = new QVBoxLayout(host_);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->setSpacing(0);
  fill->addWidget(root_);
  root_->installEventFilter(this);
  // Every descendant is filtered because a press reaches the deepest widget first. Only named
  // controls outside Qt's "qt_" internals are wired, since notifications identify controls by
  // name.
  for (QWidget* control : root_->findChildren<QWidget*>()) {
    control->installEventFilter(this);
    if (!control->objectName().isEmpty() && !control->objectName().startsWith("qt_")) Connect(control);
  }
}

QWidget* Skin::Find(const QString& name) const {
  QWidget* control = root_ ? root_->findChild<QWidget*>(name) : nullptr;
  if (!control) qWarning("skin: layout %s has no control %s", qPrintable(layout_), qPrintable(name));
  return control;
}

void Skin::SetVisible(const QString& name, bool visible) const {
  if (QWidget* control = Find(name)) control->setVisible(visible);
}

// isHidden reflects the control's own state, so a control inside a hidden page still counts as
// visible.
bool Skin::IsVisible(const QString& name) const {
  QWidget* control = Find(name);
  return control && !control->isHidden();
}

void Skin::SetEnabled(const QString& name, bool enabled) const {
  if (QWidget* control = Find(name)) control->setEnabled(enabled);
}

void Skin::SetText(const QString& name, const QString& text) const {
  QWidget* control = Find(name);
  if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(text);
}

QString Skin::Text(const QString& name) const {
  QWidget* control = Find(name);
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  return {};
}

bool Skin::IsSelected(const QString& name) const {
  auto* option = Find<QAbstractButton>(name);
  return option && option->isChecked();
}

// A null blocker blocks nothing, so with `notify` true the toggle reaches Send as "selectchanged".
void Skin::SetSelected(const QString& name, bool selected, bool notify) const {
  auto* option = Find<QAbstractButton>(name);
  if (!option) return;
  const QSignalBlocker blocker(notify ? nullptr : option);
  option->setChecked(selected);
}

// childAt gives the deepest child, and the root fills the host, so bare background yields the
// root, classed "Container".
HitTest Skin::HitTestAt(const QPoint& hostPoint) const {
  QWidget* under = host_->childAt(hostPoint);
  return CaptionHitTest(host_->rect(), caption_, hostPoint, ControlClass(under));
}

bool Skin::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Show && !initSent_) {
    initSent_ = true;
    Send("windowinit", nullptr);
  } else if (event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Returning false lets the press go on to the control as usual.
    if (press->button() != Qt::LeftButton || !widget) return false;
    const QPoint point = widget->mapTo(host_, press->position().toPoint());
    QWidget* under = host_->childAt(point);
    // Presses travel up from the control under the cursor: act once, there.
    if (widget != (under ? under : host_)) return false;
    target_->Pressed(under);
    // Returning true swallows the press, so a label or container in the band never reacts to a
    // drag. A system move needs the native window handle.
    if (HitTestAt(point) == kHitCaption && host_->windowHandle()) {
      host_->windowHandle()->startSystemMove();
      return true;
    }
  }
  return false;
}

void Skin::Connect(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    // A checkable button sends both "selectchanged" on toggle and "click".
    if (button->isCheckable())
      connect(button, &QAbstractButton::toggled, this, [this, button](bool on) { Send("selectchanged", button, on); });
    connect(button, &QAbstractButton::clicked, this, [this, button] { Send("click", button); });
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int index) { Send("itemselect", combo, index); });
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    // textChanged also fires on programmatic changes, so SetText on an edit sends "textchanged".
    connect(edit, &QLineEdit::textChanged, this,
            [this, edit](const QString& text) { Send("textchanged", edit, 0, text); });
  } else if (auto* slider = qobject_cast<QAbstractSlider*>(control)) {
    connect(slider, &QAbstractSlider::valueChanged, this, [this, slider](int value) { Send("valuechanged", slider, value); });
  } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
    connect(spin, &QSpinBox::valueChanged, this, [this, spin](int value) { Send("valuechanged", spin, value); });
  }
}

void Skin::Send(const QString& type, QWidget* control, int value, const QString& text) {
  Notification notification;
  notification.type = type;
  notification.control = control;
  notification.sender = control ? control->objectName() : QString();
  notification.value = value;
  notification.text = text;
  target_->Notify(notification);
}

}  // namespace scanner
