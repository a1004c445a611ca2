#pragma once

#include "platform/ui/text/TextField.h"

namespace tovrin {

// A text field that offers no paste, by menu or by shortcut; cut, copy and the rest stay.
class NonPasteableTextField : public ui::TextField {
    Q_OBJECT
public:
    using ui::TextField::TextField;

    bool canPerformAction(const QString& action, const QObject* sender) const override;
};

}  // namespace tovrin
