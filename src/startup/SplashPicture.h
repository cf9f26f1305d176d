#pragma once

#include <QImage>

namespace startup {

inline constexpr int kPictureWidth = 800;
inline constexpr int kPictureHeight = 641;

// The splash artwork: the KV27-N module on its rail beside the product title
// and a four-channel trend. Painted rather than shipped as a file, so it costs
// nothing in the repository and stays sharp to edit.
QImage PaintSplashPicture();

}  // namespace startup
