/*
 * Paints a one-pixel horizontal line along the widget's top edge and leaves focus and mouse clicks
 * to others.
 */
#include "dialog/QtLine.h"

#include <QPainter>
#include <QPalette>

namespace torvane::dialog {

QtLine::QtLine(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QtLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
  // Both ends are drawn, hence width() - 1.
  painter.drawLine(0, 0, width() - 1, 0);
}

}  // namespace torvane::dialog
