/*
 * Hands over the banner samples as text; raw stays null.
 */
#include "pdf/builtin_banner.h"

void BuiltInBannerPixelText(BuiltInBannerSamples* samples) {
  samples->raw = nullptr;
  samples->rawLength = 0;
  samples->text = kBuiltInBannerPixelText;
}
