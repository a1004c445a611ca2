#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace tovrin::bench {

// Whether a bare Qt list shows a scroll bar, which our lists never draw: a baseline that did would
// paint more than ours each frame (a third of its work at the desktop style's), and its figures would
// say less than ours does. A frame round the list leaves the rows less than their width and so brings
// in the horizontal bar.
inline bool showsScrollBar(const QAbstractScrollArea& list) {
    return list.horizontalScrollBar()->isVisible() || list.verticalScrollBar()->isVisible();
}

}  // namespace tovrin::bench
