// A sample for the check's own test: a property call with a bare code, which the check must report.
long readFocusMode(IRavel_RSDKAPI* sdk, long* mode)
{
    return sdk->RVL_GetProp(0x2202, 1, mode);  // RSDK_API_FOCUS_MODE_GET
}
