#pragma once
// TDevSetupMeter: the level meter paint box of the motion and audio pages:
// cleared, a black border, a red line at the threshold and a green line
// through the last 60 values (x = 3 i, y from MeterY).
#include <QWidget>
#include <vector>

namespace vzsdk {

class TDevSetupMeter : public QWidget {
  Q_OBJECT

 public:
  TDevSetupMeter(const char* name, QWidget* parent);
  void SetValues(int redLevel, std::vector<int> values);
  const std::vector<int>& Values() const { return values_; }
  int RedLevel() const { return red_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int red_ = 0;
  std::vector<int> values_;
};

}  // namespace vzsdk
