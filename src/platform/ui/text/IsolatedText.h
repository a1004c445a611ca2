#pragma once

#include <QString>
#include <vector>

namespace tovrin::ui {

// At most this many combining marks stay on one base character; the rest of the run is dropped.
inline constexpr int MaximumCombiningMarksPerCharacter = 8;

// A text as the window and a screen reader take it from whoever wrote it: controls other than line
// breaks removed, so are the bidi embeddings, overrides and isolates it brings, runs of combining
// marks cut to `MaximumCombiningMarksPerCharacter`, and, when it holds right-to-left letters, set in
// a first-strong isolate, so that it cannot reorder what stands after it. A text with none of these
// comes back as it is. `positions`, when given, receives for each index of `text` (and its end) the
// index where that character stands in the result.
QString isolatedText(const QString& text, std::vector<int>* positions = nullptr);

}  // namespace tovrin::ui
