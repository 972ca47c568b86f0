// The executable of the small bundle that the module tests load.
extern "C" __attribute__((visibility("default"))) int platformTestModuleAnswer() { return 42; }
