/*
 * Builds the class information of the marquee's persistent classes by calling each StaticClass in
 * turn, then calls FillClipboardFormat.
 */
#include "marquee/Register.h"

#include "marquee/BackgroundFill.h"
#include "marquee/GPPicture.h"
#include "marquee/Marquee.h"
#include "marquee/MarqueeBullets.h"
#include "marquee/SizeConstraints.h"

void RegisterMarqueeClasses() {
  TGPPicture::StaticClass();
  TBackgroundFill::StaticClass();
  TMarqueeBullets::StaticClass();
  TSizeConstraints::StaticClass();
  TMarquee::StaticClass();
  FillClipboardFormat();
}
