/*
 * Draws the window's icon in code on a transparent 16 by 16 image: a blue cylinder with a cyan
 * top, and beside it a green arrow pointing down.
 */
#include "dialog/QtWindowIcon.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace torvane::dialog {

namespace {

const QColor kBlack(0x00, 0x00, 0x00);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kCyan(0x00, 0xFF, 0xFF);
const QColor kGreen(0x00, 0x80, 0x00);
const QColor kLime(0x00, 0xFF, 0x00);

QImage DrawIcon() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Smoothing would blur edges this small.
  painter.setRenderHint(QPainter::Antialiasing, false);

  painter.setPen(kBlack);
  painter.setBrush(kBlue);
  // With a pen the outline adds one pixel, so this covers columns 1 to 10 and rows 4 to 13.
  painter.drawRect(1, 4, 9, 9);
  painter.setBrush(kNavy);
  painter.drawEllipse(1, 10, 9, 5);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kBlue);
  // Fills the inside of the box again, which removes the upper part of the bottom ellipse and
  // leaves its lower curve.
  painter.drawRect(2, 5, 8, 8);
  painter.setPen(kBlack);
  painter.setBrush(kCyan);
  painter.drawEllipse(1, 1, 9, 5);

  // The arrow pixel by pixel: a shaft two pixels wide and a head that narrows to them.
  painter.fillRect(12, 1, 2, 7, kLime);
  painter.fillRect(10, 8, 6, 1, kGreen);
  painter.fillRect(11, 9, 4, 1, kGreen);
  painter.fillRect(12, 10, 2, 1, kGreen);
  painter.end();
  return image;
}

}  // namespace

QIcon QtWindowIcon() {
  return QIcon(QPixmap::fromImage(DrawIcon()));
}

}  // namespace torvane::dialog
