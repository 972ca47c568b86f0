// Built into every executable that links the UI layer, in ThreadSanitizer builds only.
// Qt comes from the distribution, built without ThreadSanitizer, so its own atomics and futex locks are invisible:
// Qt's internal hand-overs between its threads (the raster engine's paint pool, the file dialog's file-info
// thread, implicitly shared strings) show up as races between the memcpy, malloc and free calls that Qt makes. The
// calls that Qt itself makes are left unchecked; our own code's accesses, also those run from Qt's event loop, are
// still checked.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n";
}
