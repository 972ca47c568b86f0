// A test program may keep what it likes per thread.
thread_local int t_count = 0;
