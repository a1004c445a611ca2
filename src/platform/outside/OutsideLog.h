#pragma once

#include <QLoggingCategory>

namespace tovrin::outside {

// The outside services' one log: debug lines naming what happened, never a value a member gave.
Q_DECLARE_LOGGING_CATEGORY(outsideLog)

}  // namespace tovrin::outside
