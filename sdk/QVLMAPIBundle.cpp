// The QVLMAPI bundle's executable: the whole of qvlmapi_core, of which only the RSDK_ and DEBUG_ functions and
// KTLPTPModule are visible.
