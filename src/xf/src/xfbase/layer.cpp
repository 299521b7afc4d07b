#include "xfbase/layer.h"

#include "xfbase/fst_utils.h"
#include "xfbase/memory.h"

XFErrorCode XFInit() {
  XFMemReadDebugSettings();
  return XFFstInit();
}

XFErrorCode XFTerminate() {
  XFFstTerminate();
  return XFErrorFreeBuffers();
}
