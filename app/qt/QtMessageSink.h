#pragma once

#include <QString>
#include <string>

#include "convert/IMessageSink.h"

class QWidget;

namespace app::qt {

// Shows the conversion's messages as modal boxes over the dialog, one OK button each.
class QtMessageSink : public convert::IMessageSink {
public:
    explicit QtMessageSink(QWidget* parent);

    void ShowMessage(const std::string& text, Kind kind, const std::string& path,
                     const std::string& detail) override;

    // Every box's caption: the application's name, as the Windows program's boxes show it.
    static QString Caption();

private:
    QWidget* parent_;
};

}  // namespace app::qt
