#pragma once

#include <QWidget>

namespace torvane::dialog {

// A straight rule in the palette's highlight colour, so that it follows the colour scheme.
class QtLine : public QWidget {
 public:
  explicit QtLine(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace torvane::dialog
