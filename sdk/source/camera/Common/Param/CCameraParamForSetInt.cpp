/*
 * Routes integer sets through the set-and-record step shared with CCameraParamForSetFunc.
 */
#include "camera/Common/Param/CCameraParamForSetInt.h"

#include "camera/Common/Param/CCameraParamForSetFunc.h"

NsSDK::SDKErr CCameraParamForSetInt::SetParamFunc() { return CCameraParamForSetFunc::SetAndRecord(*this); }
