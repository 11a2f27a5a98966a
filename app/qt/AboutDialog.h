#pragma once

#include <QDialog>

namespace app::qt {

// The small modal box naming the program, its version and its notice line.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace app::qt
