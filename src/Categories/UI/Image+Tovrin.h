#pragma once

#include <QColor>
#include <memory>

#include "platform/ui/views/Image.h"

namespace tovrin {

class Screen;

// A 1 × 1 point image of the colour at the screen's scale, not opaque (a bar's shadow image).
ui::Image tvr_imageFromColor(const QColor& color, const tovrin::Screen& screen);
ui::Image tvr_imageFromColor(const QColor& color);

// The one mask that rounds the corners of the grid's photos: white corners around a clear rounded
// rectangle, a template to tint, stretchable between its 2-point corners. Made at the first call,
// from any thread, and the same object ever after.
const ui::Image& tvr_cascadeMaskImage();

// The silhouette a member without a photo is seen as, wherever a member's photo shows: the grid's
// tile, the inbox's row, the profile and its editor. Decoded at the first call, the same ever after.
const ui::Image& tvr_defaultMemberImage();

// Decodes, off the main thread, the pictures of the screens a sign-in shows next: the main screen's
// tab bar and banner, the grid's tiles and filter bar, the favourites' tiles and the inbox's rows.
// Those of the screens further on (a profile, a chat) are decoded as they first show: decoded ahead,
// every picture of the application held 1.4 MB of memory a session need not use.
void prepareImagesForTheScreensAfterSignIn();

}  // namespace tovrin
